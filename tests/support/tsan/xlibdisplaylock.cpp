// Xlib's display lock at the program's end, for the programs of a TSan build.
//
// Xlib takes its display's lock from its own functions, which TSan sees, and gives it back from
// functions that end in a tail call of pthread_mutex_unlock, so that the call seems to come from
// their caller: the X11 platform plugin and libxcb, whose C-library calls the suppressions leave
// unchecked (sanitizers/tsan.supp). TSan so holds the lock for still taken when XCloseDisplay
// destroys it as the program ends, and clang 14's runtime hangs in its report of that destroy
// (before it reads the suppressions, so no entry there can drop it). A destroy that Xlib makes is
// handed to the C library past TSan's check; every other mutex destroy, the program's own among
// them, goes through TSan's interceptor, which reports one destroyed while taken.
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>

// TSan's interceptor, of which the plain name is a weak alias that this definition replaces.
extern "C" int __interceptor_pthread_mutex_destroy(pthread_mutex_t *mutex);

namespace {

bool calledFromXlib(const void *returnAddress)
{
    Dl_info info;
    if (!dladdr(returnAddress, &info) || !info.dli_fname)
        return false;
    const char *slash = std::strrchr(info.dli_fname, '/');
    const char *name = slash ? slash + 1 : info.dli_fname;
    return std::strncmp(name, "libX11.so", 9) == 0;
}

} // namespace

extern "C" int pthread_mutex_destroy(pthread_mutex_t *mutex)
{
    if (calledFromXlib(__builtin_return_address(0))) {
        using Destroy = int (*)(pthread_mutex_t *);
        static const auto destroyInCLibrary = reinterpret_cast<Destroy>(dlsym(RTLD_NEXT, "pthread_mutex_destroy"));
        if (destroyInCLibrary)
            return destroyInCLibrary(mutex);
    }
    return __interceptor_pthread_mutex_destroy(mutex);
}
