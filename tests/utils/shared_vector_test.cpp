/*
 * Compares data() addresses to check that copies of a SharedVector share storage until one
 * changes, and that a sole owner changes in place.
 */
#include "utils/shared_vector.h"

#include <gtest/gtest.h>

#include <string>

using namespace zavoriz;

namespace {

TEST(SharedVector, CopiesShareTheItemsUntilOneChanges)
{
    SharedVector<std::string> a{"x", "y"};
    const SharedVector<std::string> b = a;
    EXPECT_EQ(a.data(), b.data()); // reading never copies
    a.edit()[0] = "changed";
    a.push_back("z");
    EXPECT_NE(a.data(), b.data());
    EXPECT_EQ(b.items(), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(a.items(), (std::vector<std::string>{"changed", "y", "z"}));
}

TEST(SharedVector, AnUnsharedVectorChangesInPlace)
{
    SharedVector<std::string> a{"x"};
    const std::string *before = a.data();
    {
        // The end of this copy's scope leaves a as sole owner again, so the edit below must keep
        // the address.
        const SharedVector<std::string> gone = a;
    }
    a.edit()[0] = "y";
    EXPECT_EQ(a.data(), before);
    SharedVector<std::string> empty;
    EXPECT_TRUE(empty.empty());
    // Appending must also work from the default-constructed state.
    empty.push_back("first");
    EXPECT_EQ(empty.size(), 1u);
}

} // namespace
