// SPDX-License-Identifier: MIT
#include "core/digest_library.h"

#include "core/error.h"

#include <dlfcn.h>
#include <openssl/evp.h>

#include <type_traits>

namespace quillmark::core {

namespace {

// The declarations in the header must be the library's own.
static_assert(std::is_same_v<decltype(&EVP_MD_fetch), decltype(DigestLibrary::fetch)>);
// If a signature does not match, the build fails here instead of calling through a wrongly typed
// pointer.
static_assert(std::is_same_v<decltype(&EVP_MD_CTX_new), decltype(DigestLibrary::newContext)>);
static_assert(std::is_same_v<decltype(&EVP_MD_CTX_free), decltype(DigestLibrary::freeContext)>);
static_assert(std::is_same_v<decltype(&EVP_DigestInit_ex), decltype(DigestLibrary::init)>);
static_assert(std::is_same_v<decltype(&EVP_DigestUpdate), decltype(DigestLibrary::update)>);
static_assert(std::is_same_v<decltype(&EVP_DigestFinal_ex), decltype(DigestLibrary::final)>);

// A missing symbol still leaves function assigned, as nullptr, so callers look only at the return
// value.
template <class Function> bool lookUp(void* library, const char* symbol, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, symbol));
    return function != nullptr;
}

// Members are initialised in declaration order, so functions and failure exist before loaded fills
// them.
struct Loaded
{
    DigestLibrary functions;
    std::string failure;
    bool loaded = loadDigestLibrary(digestLibraryName(), functions, failure);
};

} // namespace

const char* digestLibraryName()
{
    return QUILLMARK_DIGEST_LIBRARY;
}

bool loadDigestLibrary(const char* name, DigestLibrary& functions, std::string& failure)
{
    // Never closed: the functions stay in use for the rest of the program.
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* text = dlerror();
        // When dlerror gives no text, the library name itself becomes the failure text.
        failure = text != nullptr ? text : name;
        return false;
    }
    DigestLibrary found;
    // The lookups stop at the first missing symbol. Because functions is assigned only after all
    // six are found, it is never left half filled.
    if (!lookUp(library, "EVP_MD_fetch", found.fetch) || !lookUp(library, "EVP_MD_CTX_new", found.newContext)
        || !lookUp(library, "EVP_MD_CTX_free", found.freeContext) || !lookUp(library, "EVP_DigestInit_ex", found.init)
        || !lookUp(library, "EVP_DigestUpdate", found.update) || !lookUp(library, "EVP_DigestFinal_ex", found.final)) {
        const char* text = dlerror();
        failure = text != nullptr ? text : name;
        return false;
    }
    functions = found;
    return true;
}

const DigestLibrary& digestLibrary()
{
    // The library is loaded once, on the first call. A failed load is kept, so every later call
    // throws without trying again.
    static const Loaded loaded;
    if (!loaded.loaded)
        throw IoError(digestLibraryName(), make_error_code(ToolError::digestLibraryMissing));
    return loaded.functions;
}

} // namespace quillmark::core
