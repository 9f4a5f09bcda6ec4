// Feeds arbitrary bytes to the SPIR-V reflection as one shader module. Seed it with real
// modules (the test shaders' .spv files) so that mutations start from valid code:
//   SpirvReflectionFuzzer corpus/ <build>/tests/Lumora/shaders/
#include <Lumora/gui/ResourceFormat.h>
#include <Lumora/gui/ShaderIntrospection.h>

#include <spdlog/sinks/null_sink.h>

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const auto logger = std::make_shared<spdlog::logger>("fuzz", std::make_shared<spdlog::sinks::null_sink_st>());

    std::vector<uint32_t> code(size / 4);
    if (!code.empty())
        std::memcpy(code.data(), data, code.size() * 4);

    Lumora::ResourceFormat format;
    std::vector<Lumora::InputVariable> inputs;
    Lumora::Render::introspectShaderModule(
            code, format, logger, [](Lumora::ResourceBinding& binding, uint32_t) { binding.flags = 1; }, &inputs);
    Lumora::mergeResourceSets(format.resourceSets);
    return 0;
}
