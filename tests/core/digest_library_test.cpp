// SPDX-License-Identifier: MIT
// The digest functions are loaded on the first digest: a library that is missing or is not the digest library is
// refused with the loader's reason.
#include "core/digest_library.h"

#include <gtest/gtest.h>

using namespace quillmark::core;

TEST(DigestLibrary, LoadsTheLibraryOfTheBuildWithEveryFunction)
{
    DigestLibrary functions;
    std::string failure;
    ASSERT_TRUE(loadDigestLibrary(digestLibraryName(), functions, failure)) << failure;
    EXPECT_NE(functions.fetch, nullptr);
    EXPECT_NE(functions.final, nullptr);
    EXPECT_EQ(&digestLibrary(), &digestLibrary());
}

TEST(DigestLibrary, RefusesAMissingLibraryOrOneWithoutTheFunctions)
{
    struct Case
    {
        const char* name;
        const char* reasonHolds;
    };
    for (const Case& c : { Case { "libquillmark-no-such-library.so.9", "libquillmark-no-such-library.so.9" },
             Case { "libm.so.6", "EVP_" } }) {
        DigestLibrary functions;
        std::string failure;
        EXPECT_FALSE(loadDigestLibrary(c.name, functions, failure)) << c.name;
        EXPECT_NE(failure.find(c.reasonHolds), std::string::npos) << failure;
        EXPECT_EQ(functions.fetch, nullptr) << "a refused library leaves no function half set";
    }
}
