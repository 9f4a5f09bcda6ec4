#pragma once

#include <renderer/lumora/ShaderPair.h>

#include <filesystem>
#include <string>

// Makes `directory` the working directory while it lives: the presenter reads its shaders and
// assets relative to it.
class WorkingDirectory
{
public:
    explicit WorkingDirectory(const std::filesystem::path& directory)
        : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(directory);
    }
    ~WorkingDirectory() { std::filesystem::current_path(m_previous); }

    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path m_previous;
};

// The file, relative to the working directory, that the application's shader `name` of `stage`
// ("vert", "frag") is read from, in the variant createShaderPair reads.
inline std::string appShaderFile(const std::string& name, const char* stage)
{
    return std::string("lumora/shaders/") +
           Lumora::Render::stereoViewPathFolder(tvk::lumora::shaderPairPath()) + name + "." + stage + ".spv";
}
