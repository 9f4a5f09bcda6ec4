#pragma once

#include <OxGpu/Sampler.h>
#include <OxGpu/Texture.h>
#include <OxGpu/TextureOptions.h>
#include <OxGpu/TextureView.h>

namespace Lumora {

// The GPU side of one scene texture, as the texture storage keeps it (its
// `TextureStorage::TextureResource`). The render utilities fill texture, sampler and options;
// the storage makes the view.
struct TextureResource
{
    OxGpu::Texture texture;
    OxGpu::TextureView view;
    OxGpu::Sampler sampler;
    OxGpu::TextureOptions options;
};

} // namespace Lumora
