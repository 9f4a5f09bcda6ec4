#pragma once

#include <OxGpu/Buffer.h>
#include <OxGpu/CommandBuffer.h>
#include <OxGpu/CommandRecorder.h>
#include <OxGpu/Device.h>
#include <OxGpu/GraphicsPipeline.h>
#include <OxGpu/PipelineLayout.h>
#include <OxGpu/ShaderModule.h>
#include <OxGpu/Texture.h>
#include <OxGpu/TextureView.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace OxGpuTest {

constexpr OxGpu::Format colorFormat = OxGpu::Format::R8G8B8A8_UNORM;

std::vector<uint32_t> readSpirv(const std::string& name);

// A render target that can be copied from, with a view over all its layers.
struct ColorTarget
{
    OxGpu::Texture texture;
    OxGpu::TextureView view;
};
ColorTarget makeColorTarget(OxGpu::Device& device, uint32_t width, uint32_t height, uint32_t layers = 1,
                            OxGpu::SampleCountFlagBits samples = OxGpu::SampleCountFlagBits::Samples1Bit);

// RGBA8 pixels of one layer of a texture in the transfer-source layout, read through a linear,
// host-visible copy after the GPU has finished writing it.
class Image
{
public:
    Image(uint32_t width, uint32_t height, std::vector<uint8_t> pixels);
    std::array<uint8_t, 4> pixel(uint32_t x, uint32_t y) const;
    // Writes the picture next to the test output, for a failed comparison.
    void save(const std::string& name) const;

private:
    uint32_t m_width;
    uint32_t m_height;
    std::vector<uint8_t> m_pixels;
};

// A linear, host-visible copy of one layer of a texture. The copy is recorded into the caller's
// command buffer, after the commands that wrote the texture (a render pass included: its end
// has no dependency that would order a later copy, so the recorded barrier does), and read once
// that command buffer has finished.
class ReadBackTexture
{
public:
    ReadBackTexture(OxGpu::Device& device, uint32_t width, uint32_t height,
                    OxGpu::Format format = colorFormat);
    // The source must be in the transfer-source layout by then, and stays in it.
    void record(OxGpu::CommandRecorder& recorder, const OxGpu::Texture& source, uint32_t layer = 0);
    Image image();

private:
    uint32_t m_width;
    uint32_t m_height;
    OxGpu::Texture m_linear;
};

// Records a read-back in a command buffer of its own, submits it and waits for it.
Image readBack(OxGpu::Device& device, const OxGpu::Texture& texture, uint32_t width, uint32_t height,
               uint32_t layer = 0);

// Submits to the device's first queue and waits until the GPU has finished.
void submitAndWait(OxGpu::Device& device, const OxGpu::CommandBuffer& commands);

bool near(const std::array<uint8_t, 4>& actual, const std::array<uint8_t, 4>& expected, int tolerance = 3);

// One colour target of the test format, no blending.
OxGpu::RenderTargetOptions colorTargetOptions();

// The triangle pipeline: positions from vertex buffer 0, colour from the fragment push constants.
struct TrianglePipeline
{
    OxGpu::ShaderModule vertex;
    OxGpu::ShaderModule fragment;
    OxGpu::PipelineLayout layout;
    OxGpu::GraphicsPipeline pipeline;
    OxGpu::Buffer vertices;
};
TrianglePipeline
makeTrianglePipeline(OxGpu::Device& device, const std::string& fragmentShader, uint32_t pushConstantSize,
                     uint32_t viewCount = 1,
                     OxGpu::SampleCountFlagBits samples = OxGpu::SampleCountFlagBits::Samples1Bit);

} // namespace OxGpuTest
