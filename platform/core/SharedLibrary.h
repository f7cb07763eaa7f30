#pragma once

// Libraries that only some runs need (a database client, an export format, a cipher) are
// opened on first use: a run that never uses one does not pay at every start for loading it
// and the libraries it needs. Each user lists the functions it calls once, with their C names:
//
//     #define GR_ZIP_FUNCTIONS(X) X(zip_open) X(zip_close)
//     GR_SHARED_LIBRARY(ZipApi, zipApi, "libzip.so.4", GR_ZIP_FUNCTIONS)
//     ... zipApi().zip_open(...)
//
// which declares, in the file's anonymous namespace, `const ZipApi& zipApi()`: a table of those functions with their own types
// (from the library's header), loaded once. A library or function that is missing raises a
// platform::Exception naming it.
namespace platform {

// Opens a library (by its versioned name) and looks its functions up; throws on failure. A library
// opened stays loaded for the rest of the process.
class SharedLibrary {
public:
    explicit SharedLibrary(const char* soname);
    void* function(const char* name) const;

    template <class F>
    void bind(F*& target, const char* name) const
    {
        target = reinterpret_cast<F*>(function(name));
    }

private:
    const char* m_soname;
    void* m_handle;
};

} // namespace platform

#define GR_SHARED_LIBRARY_POINTER(name) decltype(&::name) name = nullptr;
#define GR_SHARED_LIBRARY_BIND(name) library.bind(name, #name);

#define GR_SHARED_LIBRARY(Api, accessor, soname, FUNCTIONS)                                                                     \
    namespace {                                                                                                       \
    struct Api {                                                                                                      \
        FUNCTIONS(GR_SHARED_LIBRARY_POINTER)                                                                          \
        explicit Api(const platform::SharedLibrary& library) { FUNCTIONS(GR_SHARED_LIBRARY_BIND) }                    \
    };                                                                                                                \
    [[maybe_unused]] const Api& accessor()                                                                       \
    {                                                                                                                 \
        static const Api api{platform::SharedLibrary(soname)};                                                        \
        return api;                                                                                                   \
    }                                                                                                                 \
    }
