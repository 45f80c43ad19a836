// Libraries opened on first use: a missing library or function must come back as
// an error the caller can show, never as a null function called later.
#ifdef __linux__
#include <gtest/gtest.h>

#include <cstring>

#include "platform/shared_library_linux.h"

TEST(SharedLibrary, AMissingLibraryIsAnErrorNamingIt)
{
    auto lib = platform::SharedLibrary::open("libhalyard-not-there.so.9");
    ASSERT_FALSE(lib);
    EXPECT_NE(lib.error().find("cannot load libhalyard-not-there.so.9"), std::string::npos) << lib.error();
}

TEST(SharedLibrary, BindsWhatItHasAndNamesTheFirstFunctionItLacks)
{
    auto lib = platform::SharedLibrary::open("libc.so.6");
    ASSERT_TRUE(lib) << lib.error();
    decltype(&::strlen) length = nullptr;
    decltype(&::strlen) missing = nullptr;
    decltype(&::strlen) alsoMissing = nullptr;
    lib->bind(length, "strlen");
    EXPECT_TRUE(lib->missing().empty());
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("tower"), 5u);

    lib->bind(missing, "halyard_no_such_function");
    lib->bind(alsoMissing, "halyard_nor_this_one");
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(lib->missing(), "halyard_no_such_function");
}
#endif
