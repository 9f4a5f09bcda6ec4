/*
 * Keeps a material's uniform buffer in step with two float properties. The constructor fills the
 * buffer once from the caller's data; after that a change of either property goes through
 * writeFloat, which patches one float and leaves the other fields alone.
 */
#include <renderer/lumora/PhongMaterial.h>

#include <Lumora/gui/PresetBuffer.h>

#include <cstring>

namespace tvk::lumora {

OxUtils::ByteArray PhongData::bytes() const
{
    OxUtils::ByteArray result(sizeof(PhongData));
    std::memcpy(result.data(), this, sizeof(PhongData));
    return result;
}

PhongMaterial::PhongMaterial(const OxBindings::Property<float>* evGain,
                             const OxBindings::Property<float>* contrast, const PhongData& data)
{
    m_uniformBuffer = createChild<Lumora::UniformPresetBuffer>();
    m_uniformBuffer->size = sizeof(PhongData);
    m_uniformBuffer->data = data.bytes();
    setUBO(3, 0, m_uniformBuffer, 0);

    m_evGainConnection = evGain->valueChanged().connect(
        [this](const float& value) { writeFloat(offsetof(PhongData, evGain), value); });
    m_contrastConnection = contrast->valueChanged().connect(
        [this](const float& value) { writeFloat(offsetof(PhongData, contrast), value); });
}

void PhongMaterial::writeFloat(std::size_t offset, float value)
{
    // A fresh copy, so that setting it announces the change to the render side.
    OxUtils::ByteArray bytes = m_uniformBuffer->data.get();
    // The offset must leave room for four bytes: contrast, at 60, fills bytes 60 to 63, the last
    // of the block.
    std::memcpy(bytes.data() + offset, &value, sizeof(float));
    m_uniformBuffer->data = std::move(bytes);
}

} // namespace tvk::lumora
