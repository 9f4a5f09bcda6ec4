// Preloaded into the sanitized gpu and window tests: keeps the Vulkan driver and validation layer
// loaded to the end of the process, so their leaks keep a module name a suppression can match.
// Loaded here with RTLD_LOCAL, their symbols stay out of the global scope: preloading them
// directly would let the layer's vkGetInstanceProcAddr stand in for the loader's, which crashes
// on instances the layer is not part of (Qt's, for one).
#include <dlfcn.h>
#include <stdio.h>

__attribute__((constructor)) static void keepVulkanLibrariesLoaded(void)
{
    static const char* const libraries[] = {OX_KEEP_LOADED};
    for (unsigned i = 0; i < sizeof libraries / sizeof libraries[0]; ++i) {
        if (libraries[i][0] && !dlopen(libraries[i], RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE))
            fprintf(stderr, "KeepVulkanLoaded: %s\n", dlerror());
    }
}
