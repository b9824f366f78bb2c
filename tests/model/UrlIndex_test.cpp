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
        {"HTTP://Host/Dir/", false, "http://host/Dir"},
        {"HTTP://Host/Dir/", true, "http://host/Dir/"},
        {"HTTP://Host:80?Q=A", false, "http://host:80?Q=A"},
        {"Host/Dir", false, "Host/Dir"},
        {"http://h/a\\", false, "http://h/a"},
        {"http://h/a//", false, "http://h/a/"},
        {"http://h/A.htm#Frag/", false, "http://h/A.htm"},
        {"http://\xC3\x84H/x", false, "http://\xC3\x84h/x"},  // only ASCII folds
        {"http://a-rather-long-host-name.Example.ORG/Path/In/Case", false,
         "http://a-rather-long-host-name.example.org/Path/In/Case"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeUrlIndexKey(c.url, c.keep), c.key) << c.url;
        EXPECT_EQ(HashUrlIndexKey(c.url, c.keep), HashUrlIndexKey(c.key, true)) << c.url;
    }
    EXPECT_NE(HashUrlIndexKey("http://h/a", false), HashUrlIndexKey("http://h/b", false));
    EXPECT_TRUE(UrlIndexKeysEqual("HTTP://H/a/#x", "http://h/a", false));
    // Paths that differ only in letter case are two files.
    EXPECT_FALSE(UrlIndexKeysEqual("http://h/FAQ.html", "http://h/faq.html", false));
    EXPECT_NE(HashUrlIndexKey("http://h/FAQ.html", false), HashUrlIndexKey("http://h/faq.html", false));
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

// The index answers from each node's URL as it is now, also when the URL was
// replaced without the index being told (the old text is freed by then).
TEST(UrlIndexMap, ComparesTheNodesCurrentUrl)
{
    CQXDocTree tree;
    CQXDocNode* root = tree.CreateRoot("r");
    CQXDocNode* a = tree.AddNode(root, true, QX_NODE_FILE, "http://h/a.htm");
    CQXDocNode* b = tree.AddNode(root, true, QX_NODE_FILE, "http://h/b.htm");
    CQXUrlIndex index;
    ASSERT_TRUE(index.Insert(a));
    ASSERT_TRUE(index.Insert(b));

    a->SetUrl("http://h/other.htm");
    a->SetUrl("http://H/a.htm/");  // same key, new text
    EXPECT_EQ(index.Find("http://h/a.htm", false), a);
    EXPECT_EQ(index.Find("http://h/a.htm", true), nullptr);  // trailing '/' now differs
    EXPECT_EQ(index.Find("http://h/A.htm", false), nullptr);
    b->SetUrl("http://h/c.htm");
    EXPECT_EQ(index.Find("http://h/b.htm", false), nullptr);

    // A newer node with the same key takes the entry over.
    CQXDocNode* a2 = tree.AddNode(root, true, QX_NODE_FILE, "HTTP://H/a.htm");
    ASSERT_TRUE(index.Insert(a2));
    EXPECT_EQ(index.Size(), 2u);
    EXPECT_EQ(index.Find("http://h/a.htm", true), a2);
    EXPECT_FALSE(index.Remove(a, "http://h/a.htm"));
    EXPECT_TRUE(index.Remove(a2));
    EXPECT_EQ(index.Find("http://h/a.htm", false), nullptr);
}
