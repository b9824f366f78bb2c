// URL index keys and the hash map behind the document's index.
#include "model/UrlIndex.h"

#include "model/CQXDocTree.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

TEST(UrlIndexKey, Forms)
{
    struct Case { const char* url; bool keep; const char* key; };
    const Case cases[] = {
        {"", false, ""},
        {"#top", false, ""},
        {"HTTP://Host/Dir/", false, "http://host/dir"},
        {"HTTP://Host/Dir/", true, "http://host/dir/"},
        {"http://h/a\\", false, "http://h/a"},
        {"http://h/a//", false, "http://h/a/"},
        {"http://h/A.htm#Frag/", false, "http://h/a.htm"},
        {"http://h/\xC3\x84x", false, "http://h/\xC3\x84x"},  // only ASCII folds
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeUrlIndexKey(c.url, c.keep), c.key) << c.url;
        EXPECT_EQ(HashUrlIndexKey(c.url, c.keep), HashUrlIndexKey(c.key, true)) << c.url;
    }
    EXPECT_NE(HashUrlIndexKey("http://h/a", false), HashUrlIndexKey("http://h/b", false));
    EXPECT_TRUE(UrlIndexKeysEqual("HTTP://H/A/#x", "http://h/a", false));
    EXPECT_FALSE(UrlIndexKeysEqual("http://h/a/", "http://h/a", true));
}

// Random inserts, replacements and removals against a plain map.
TEST(UrlIndexMap, AgreesWithAReferenceMap)
{
    CQXDocTree tree;
    CQXDocNode* root = tree.CreateRoot("r");
    std::mt19937 rng(7);
    CQXUrlIndex index(16);  // small, so it grows many times
    std::unordered_map<std::string, CQXDocNode*> reference;
    std::vector<CQXDocNode*> nodes;
    for (int step = 0; step < 20000; ++step) {
        const int op = static_cast<int>(rng() % 3);
        const std::string url = "http://host/p" + std::to_string(rng() % 3000) + (rng() % 2 ? "/" : "");
        if (op < 2) {
            CQXDocNode* n = tree.AddNode(root, true, QX_NODE_FILE, url);
            ASSERT_TRUE(index.Insert(n));
            reference[MakeUrlIndexKey(url, false)] = n;
            nodes.push_back(n);
        } else if (!nodes.empty()) {
            CQXDocNode* n = nodes[rng() % nodes.size()];
            const std::string key = MakeUrlIndexKey(n->UrlView(), false);
            const bool mapped = reference.count(key) && reference[key] == n;
            EXPECT_EQ(index.Remove(n), mapped);
            if (mapped)
                reference.erase(key);
        }
    }
    EXPECT_EQ(index.Size(), reference.size());
    for (const auto& [key, node] : reference)
        ASSERT_EQ(index.Find(key, false), node) << key;
    for (int i = 0; i < 3000; ++i) {
        const std::string key = "http://host/p" + std::to_string(i);
        EXPECT_EQ(index.Find(key, false), reference.count(key) ? reference[key] : nullptr);
    }
    CQXUrlIndex copy;
    ASSERT_TRUE(copy.MergeFrom(index));
    EXPECT_EQ(copy.Size(), index.Size());
}
