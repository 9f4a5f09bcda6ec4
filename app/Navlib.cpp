/*
 * Fills the table of library functions at run time: loadApi opens the shared library, resolve
 * looks up one function by name, and a table is handed out with all five pointers set or with
 * none.
 */
#include <app/Navlib.h>

#include <dlfcn.h>

namespace tvk::navlib {

namespace {

template <typename Function> bool resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

} // namespace

bool Api::isComplete() const
{
    return NlCreate && NlClose && NlReadValue && NlWriteValue && NlGetType;
}

Api loadApi()
{
    // Kept loaded for the rest of the process: the table points into it.
    void* library = dlopen("libTDxNavLib.so", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return {};
    Api api;
    const bool complete =
        resolve(library, "NlCreate", api.NlCreate) && resolve(library, "NlClose", api.NlClose) &&
        resolve(library, "NlReadValue", api.NlReadValue) &&
        resolve(library, "NlWriteValue", api.NlWriteValue) && resolve(library, "NlGetType", api.NlGetType);
    // Nothing of a half-filled table may be handed out, as its pointers would dangle after
    // dlclose.
    if (!complete) {
        dlclose(library);
        return {};
    }
    return api;
}

} // namespace tvk::navlib
