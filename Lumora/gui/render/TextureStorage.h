#pragma once

#include <Lumora/gui/render/TextureResource.h>

#include <memory>
#include <unordered_map>

namespace spdlog {
class logger;
}

namespace Lumora {

class Renderer;
class Texture;
class Texture2D;

// The GPU image, view and sampler of every texture. A record keeps its address for as long as
// its texture is stored, and re-creation happens inside it, so bind groups that point to a
// record find the new view and sampler.
class TextureStorage
{
public:
    using TextureResource = Lumora::TextureResource;

    explicit TextureStorage(Renderer* renderer);
    ~TextureStorage();
    TextureStorage(const TextureStorage&) = delete;
    TextureStorage& operator=(const TextureStorage&) = delete;

    void add(Texture* texture);
    // Re-uploads the pixels into the same image when the creation options are unchanged,
    // otherwise re-creates image, view and sampler in the same record.
    void update(Texture* texture);
    void remove(const Texture* texture);
    void clear();
    TextureResource* resource(const Texture* texture) const;

    // A 1x1 opaque white texture for sampler bindings that have nothing to sample, made on first
    // use and kept until clear.
    TextureResource* fallbackResource();

private:
    void create(Texture* texture, TextureResource& record);
    void releaseResource(TextureResource& record);

    std::shared_ptr<spdlog::logger> m_logger;
    Renderer* m_renderer;
    std::unordered_map<const Texture*, std::unique_ptr<TextureResource>> m_resources;
    std::unique_ptr<Texture2D> m_fallbackTexture;
    std::unique_ptr<TextureResource> m_fallback;
};

} // namespace Lumora
