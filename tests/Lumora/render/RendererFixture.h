#pragma once

#include <Lumora/gui/render/PerThreadGpuContexts.h>
#include <Lumora/gui/render/Renderer.h>

#include "../LogCapture.h"

#include <OxGpu/CommandBuffer.h>
#include <OxGpu/CommandRecorder.h>
#include <OxGpuUtils/ResourceDeleter.h>
#include <OxUtils/Logger.h>

#include <tests/OxGpu/support/GpuTest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// A renderer on the fixture's device with the test thread registered for uploads and deferred
// deletion. Every logger made meanwhile writes into `log`.
class RendererFixture : public OxGpuTest::GpuTest
{
protected:
    void SetUp() override
    {
        OxUtils::loggerFactory = [this](const std::string&, int) { return log.logger(); };
        GpuTest::SetUp();
        if (HasFatalFailure())
            return;
        renderer = std::make_unique<Lumora::Renderer>(nullptr, std::move(device()));
        renderer->perThreadContexts()->registerCurrentThread();
        // What the tests look for comes after the renderer's account of its device decisions.
        log.clear();
    }

    void TearDown() override
    {
        renderer.reset();
        OxUtils::loggerFactory = nullptr;
    }

    // What has been handed to the deleter in the current frame.
    OxGpuUtils::FrameResources& deferred() { return renderer->resourceDeleter()->resourcesForCurrentFrame(); }

    // Records through `record`, submits on the graphics queue and waits for the GPU.
    void submit(const std::function<void(OxGpu::CommandRecorder&)>& record)
    {
        OxGpu::CommandRecorder recorder = renderer->device()->createCommandRecorder();
        record(recorder);
        OxGpu::CommandBuffer commands = recorder.finish();
        OxGpu::SubmitOptions submission;
        submission.commandBuffers = {commands.handle()};
        renderer->graphicsQueue()->submit(submission);
        renderer->graphicsQueue()->waitUntilIdle();
    }

    // Reads bytes of a host-visible GPU buffer.
    static std::vector<uint8_t> readBytes(OxGpu::Buffer& buffer, size_t offset, size_t size)
    {
        const auto* mapped = static_cast<const uint8_t*>(buffer.map());
        std::vector<uint8_t> bytes(mapped + offset, mapped + offset + size);
        buffer.unmap();
        return bytes;
    }

    // The words of a compiled test shader.
    static std::vector<uint32_t> spirv(const std::string& name)
    {
        std::ifstream file(std::string(LUMORA_TEST_SHADER_DIR) + "/" + name, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        std::vector<uint32_t> words(bytes.size() / 4);
        std::memcpy(words.data(), bytes.data(), words.size() * 4);
        return words;
    }

    LogCapture log;
    std::unique_ptr<Lumora::Renderer> renderer;
};
