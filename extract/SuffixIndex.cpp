/*
 * Sorts the starts of a text's suffixes by prefix doubling, then answers each lookup with two
 * binary searches that enclose the suffixes beginning with the pattern. The constructor does all
 * the sorting; lookups only read.
 */
#include "extract/SuffixIndex.h"

#include <algorithm>
#include <cstring>

SuffixIndex::SuffixIndex(std::string_view text, size_t longest) : m_text(text), m_longest(longest) {
    // Cyclic shifts of text + a terminator smaller than every byte, sorted
    // by their first 2^k symbols for growing k; the terminator's shift
    // comes first and is dropped.
    const size_t n = text.size() + 1;
    std::vector<size_t> order(n), cls(n), nextOrder(n), nextCls(n);
    std::vector<size_t> count(std::max<size_t>(257, n), 0);
    auto symbol = [&](size_t i) { return i < text.size() ? size_t(static_cast<unsigned char>(text[i])) + 1 : 0; };
    for (size_t i = 0; i < n; ++i)
        ++count[symbol(i)];
    for (size_t s = 1; s < 257; ++s)
        count[s] += count[s - 1];
    for (size_t i = n; i-- > 0;)
        order[--count[symbol(i)]] = i;
    size_t classes = 1;
    cls[order[0]] = 0;
    for (size_t i = 1; i < n; ++i) {
        if (symbol(order[i]) != symbol(order[i - 1]))
            ++classes;
        cls[order[i]] = classes - 1;
    }
    // Each round doubles the number of symbols the order respects. With longest at 5, half takes
    // 1, 2 and 4, leaving 8 symbols sorted; distinct classes for all shifts end it sooner.
    for (size_t half = 1; half < n && half < longest && classes < n; half *= 2) {
        // Moving each start back by half lists the shifts in order of their second halves. The
        // counting sort by first-half class below runs backwards to stay stable, so that order
        // survives among equal first halves.
        for (size_t i = 0; i < n; ++i)
            nextOrder[i] = (order[i] + n - half) % n;
        std::fill(count.begin(), count.begin() + classes, 0);
        for (size_t i = 0; i < n; ++i)
            ++count[cls[nextOrder[i]]];
        for (size_t c = 1; c < classes; ++c)
            count[c] += count[c - 1];
        for (size_t i = n; i-- > 0;)
            order[--count[cls[nextOrder[i]]]] = nextOrder[i];
        nextCls[order[0]] = 0;
        classes = 1;
        for (size_t i = 1; i < n; ++i) {
            const size_t a = order[i], b = order[i - 1];
            if (cls[a] != cls[b] || cls[(a + half) % n] != cls[(b + half) % n])
                ++classes;
            nextCls[a] = classes - 1;
        }
        cls.swap(nextCls);
    }
    m_suffixes.assign(order.begin() + 1, order.end());
}

std::vector<size_t> SuffixIndex::Occurrences(std::string_view pattern) const {
    std::vector<size_t> found;
    if (pattern.empty() || pattern.size() > m_longest)
        return found;
    // Compares a suffix's first pattern.size() bytes with the pattern.
    auto prefixCompare = [&](size_t start) {
        const size_t k = std::min(pattern.size(), m_text.size() - start);
        const int c = std::memcmp(m_text.data() + start, pattern.data(), k);
        // A suffix that ends inside the pattern sorts before it, as the terminator did in the
        // constructor.
        return c != 0 ? c : (k < pattern.size() ? -1 : 0);
    };
    auto first = std::partition_point(m_suffixes.begin(), m_suffixes.end(),
                                      [&](size_t s) { return prefixCompare(s) < 0; });
    // In "banana" the suffixes beginning with "ana" start at 3 and 1, in that order, hence the
    // final sort by position.
    auto last = std::partition_point(first, m_suffixes.end(), [&](size_t s) { return prefixCompare(s) == 0; });
    found.assign(first, last);
    std::sort(found.begin(), found.end());
    return found;
}
