#pragma once

#include <Lumora/gui/render/LightUBO.h>

#include <memory>
#include <utility>
#include <vector>

namespace spdlog {
class logger;
}

namespace Lumora {

class Light;
class Renderer;

// Every light as the 80-byte record the lights block is assembled from. Lights own no GPU
// objects. Records are kept in order of addition, which decides the first eight lights.
class LightStorage
{
public:
    using Entry = std::pair<const Light*, std::unique_ptr<LightUBO>>;

    explicit LightStorage(Renderer* renderer);
    ~LightStorage();
    LightStorage(const LightStorage&) = delete;
    LightStorage& operator=(const LightStorage&) = delete;

    static void packLight(LightUBO& record, const Light& light);

    void add(const Light* light);
    void update(const Light* light);
    void remove(const Light* light);
    void clear();
    LightUBO* resource(const Light* light) const;
    const std::vector<Entry>& lights() const { return m_lights; }

private:
    std::vector<Entry>::const_iterator find(const Light* light) const;

    std::shared_ptr<spdlog::logger> m_logger;
    Renderer* m_renderer;
    std::vector<Entry> m_lights;
};

} // namespace Lumora
