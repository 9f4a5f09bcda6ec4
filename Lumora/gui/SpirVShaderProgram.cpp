/*
 * Fills the shader code vectors with 32-bit words read from the files that the path properties
 * name. loadShader walks two tables: one pairs a single path with one word vector, the other pairs
 * a list of paths with a list of modules, and both hand their entries to the same reading lambda.
 * A file that fails to open is only logged, so the result is true even then.
 */
#include <Lumora/gui/SpirVShaderProgram.h>

#include <OxUtils/File.h>
#include <OxUtils/Logging.h>

#include <cstring>

namespace Lumora {

bool SpirVShaderProgram::loadShader()
{
    // Whole words only: trailing bytes that do not fill a word are dropped.
    const auto readWords = [this](const std::string& path, std::vector<uint32_t>& words) {
        OxUtils::File file(path);
        if (!file.open(std::ios::in | std::ios::binary)) {
            OX_WARN(m_logger, "Lumora::SpirVShaderProgram::loadShader::<lambda_1>::operator ()",
                    "Failed to open shader file {}", path);
            return;
        }
        const OxUtils::ByteArray bytes = file.readAll();
        // A 10-byte file gives 10 / 4 = 2 words.
        words.resize(bytes.size() / sizeof(uint32_t));
        // A file shorter than one word leaves nothing to copy, and memcpy must not be given the
        // null pointers an empty vector may return.
        if (!words.empty())
            std::memcpy(words.data(), bytes.data(), words.size() * sizeof(uint32_t));
    };

    const std::pair<const OxBindings::Property<std::string>*, std::vector<uint32_t>*> stages[] = {
        { &vertexShader, &m_vertexShaderCode },
        { &fragmentShader, &m_fragmentShaderCode },
        { &tessellationControlShader, &m_tessellationControlShaderCode },
        { &tessellationEvaluationShader, &m_tessellationEvaluationShaderCode },
        { &geometryShader, &m_geometryShaderCode },
        { &computeShader, &m_computeShaderCode },
    };
    for (const auto& [path, code] : stages) {
        if (!path->get().empty())
            readWords(path->get(), *code);
    }

    const std::pair<const OxBindings::Property<std::vector<std::string>>*, std::vector<std::vector<uint32_t>>*>
            rayStages[] = {
                { &rayGenShaders, &m_rayGenShaderCodes },
                { &rayAnyHitShaders, &m_rayAnyHitShaderCodes },
                { &rayClosestHitShaders, &m_rayClosestHitShaderCodes },
                { &rayMissShaders, &m_rayMissShaderCodes },
                { &rayIntersectionShaders, &m_rayIntersectionShaderCodes },
            };
    for (const auto& [paths, modules] : rayStages) {
        const std::vector<std::string> pathList = paths->get();
        for (const std::string& path : pathList) {
            // An empty entry takes no module index: the paths "a", "", "b" become modules 0 and 1.
            if (path.empty())
                continue;
            // A module that cannot be read keeps its place, empty, so module indices hold.
            readWords(path, modules->emplace_back());
        }
    }
    return true;
}

} // namespace Lumora
