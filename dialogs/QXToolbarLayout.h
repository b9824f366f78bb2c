#pragma once
// The standard toolbar's buttons as the user arranged them: command ids in
// order, 0 for a separator. Kept in the profile as "Toolbar/Buttons", a
// comma-separated list.
#include <string>
#include <vector>

class QXToolbarLayout {
public:
    static constexpr int kSeparator = 0;

    explicit QXToolbarLayout(std::vector<int> ids = {}) : m_ids(std::move(ids)) {}
    // Ids of text, keeping known ones (each once) and separators. False,
    // with the layout unchanged, when no known command remains.
    bool Parse(const std::string& text, const std::vector<int>& known);
    std::string ToString() const;

    const std::vector<int>& Ids() const { return m_ids; }
    // The known commands not on the bar.
    std::vector<int> Available(const std::vector<int>& known) const;
    // Inserts before index (at the end when out of range); a command already
    // on the bar is not added twice. The index of the new button, or -1.
    int Add(int id, int index);
    bool Remove(int index);
    // Moves the button at index by -1 or +1; its new index, or -1.
    int Move(int index, int by);

    bool operator==(const QXToolbarLayout&) const = default;

private:
    std::vector<int> m_ids;
};
