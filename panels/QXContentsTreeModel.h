#pragma once
// The contents tree as a lazy item model: rows arrive from the tree thread as
// ready changes (Apply, on the UI thread); a folder's children are asked for
// only when the view first needs them (fetchMore). One small record per shown
// row, none for nodes the view never opened.
#include "panels/QXTreeChange.h"

#include <QAbstractItemModel>
#include <QIcon>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QXContentsTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr int kNodeIdRole = Qt::UserRole + 1;
    static constexpr int kImageRole = Qt::UserRole + 2;
    static constexpr int kKindRole = Qt::UserRole + 3;

    explicit QXContentsTreeModel(QObject* parent = nullptr);
    ~QXContentsTreeModel() override;

    // Where fetchMore sends its requests (to the tree thread).
    void SetChildrenRequest(std::function<void(std::uint64_t)> request);
    // The picture of each image number.
    void SetIcons(std::vector<QIcon> icons) { m_icons = std::move(icons); }

    void Apply(QXTreeChange&& change);

    QModelIndex IndexOfNode(std::uint64_t id) const;
    std::uint64_t NodeOfIndex(const QModelIndex& index) const;
    bool IsLoaded(std::uint64_t id) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // mode 1 expand, 2 collapse: the row's update mode after a live change.
    void RowUpdated(const QModelIndex& index, int mode);
    void SelectRequested(const QModelIndex& index);
    void ExpandRequested(int mode);

private:
    struct Item {
        QXTreeRow row;
        Item* parent = nullptr;
        std::vector<Item*> children;
        int position = 0;          // row within the parent
        bool loaded = false;       // children came from the thread
        bool requested = false;    // asked for, not arrived yet
    };

    Item* Find(std::uint64_t id) const;
    std::vector<Item*>& ChildList(Item* parent) { return parent ? parent->children : m_top; }
    QModelIndex IndexOf(Item* item) const;
    Item* Make(QXTreeRow&& row, Item* parent);
    void Drop(Item* item);   // forgets the item and everything below it
    void Renumber(std::vector<Item*>& list, size_t from);
    void Reset(std::vector<QXTreeRow>&& rows);
    void SetChildren(std::uint64_t key, std::vector<QXTreeRow>&& rows, int mode);
    void Update(QXTreeChange&& change);
    void Remove(std::uint64_t key);
    void RequestChildren(Item* item);

    std::vector<Item*> m_top;
    std::unordered_map<std::uint64_t, std::unique_ptr<Item>> m_items;
    std::function<void(std::uint64_t)> m_request;
    std::vector<QIcon> m_icons;
};
