// The project's side of the Internet client: size texts of its log lines.
#include "engine/QXDocInetDocument.h"
#include "model/CQXDoc.h"

#include <gtest/gtest.h>

namespace {

TEST(QXDocInetDocument, SizesOfLogLinesHaveOneDecimal) {
    CQXDoc doc;
    QXDocInetDocument inet(&doc);
    EXPECT_EQ(inet.FormatByteSize(1023, false), "1023 bytes");
    EXPECT_EQ(inet.FormatByteSize(1536, false), "1.5 KB");
    EXPECT_EQ(inet.FormatByteSize(5u << 20, false), "5.0 MB");
    EXPECT_EQ(inet.FormatByteSize(0, true), "unknown");
}

} // namespace
