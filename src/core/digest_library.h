// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// The digest functions of libcrypto, loaded when the first digest is made rather than when the program starts:
// mapping and relocating the library costs more than the whole start of a command that never makes a digest.
//
// The declarations below are those of <openssl/evp.h>; the types stay opaque here.
struct evp_md_st;
struct evp_md_ctx_st;
struct ossl_lib_ctx_st;
struct engine_st;

namespace quillmark::core {

struct DigestLibrary
{
    evp_md_st* (*fetch)(ossl_lib_ctx_st*, const char*, const char*) = nullptr;
    evp_md_ctx_st* (*newContext)() = nullptr;
    void (*freeContext)(evp_md_ctx_st*) = nullptr;
    int (*init)(evp_md_ctx_st*, const evp_md_st*, engine_st*) = nullptr;
    int (*update)(evp_md_ctx_st*, const void*, std::size_t) = nullptr;
    int (*final)(evp_md_ctx_st*, unsigned char*, unsigned int*) = nullptr;
};

// The library's file name this build was made against (such as "libcrypto.so.3").
const char* digestLibraryName();

// Loads `name` and looks up every function; false, with the loader's text in `failure`, when the library or one
// of the functions cannot be found. Loading the same library twice is cheap: the loader keeps it once.
bool loadDigestLibrary(const char* name, DigestLibrary& functions, std::string& failure);

// The functions of digestLibraryName(), loaded once for the whole program. Throws IoError naming the library
// (ToolError::digestLibraryMissing) when it cannot be loaded.
const DigestLibrary& digestLibrary();

} // namespace quillmark::core
