/*
 * Describes how YCbCr texels become colour values when sampled.
 */
#pragma once

#include <OxGpu/Enums.h>

#include <string_view>

namespace OxGpu {

struct ComponentMapping
{
    // Identity keeps a channel in its own place, so the default mapping swaps nothing.
    ComponentSwizzle r{ComponentSwizzle::Identity};
    ComponentSwizzle g{ComponentSwizzle::Identity};
    ComponentSwizzle b{ComponentSwizzle::Identity};
    ComponentSwizzle a{ComponentSwizzle::Identity};
};

struct YCbCrConversionOptions
{
    std::string_view label;
    Format format{Format::UNDEFINED};
    // With this default the channels pass through without a colour matrix; YCbCr video needs
    // another model.
    SamplerYCbCrModelConversion model{SamplerYCbCrModelConversion::RgbIdentity};
    SamplerYCbCrRange range{SamplerYCbCrRange::ItuFull};
    ComponentMapping components;
    ChromaLocation xChromaOffset{ChromaLocation::CositedEven};
    ChromaLocation yChromaOffset{ChromaLocation::CositedEven};
    FilterMode chromaFilter{FilterMode::Nearest};
    bool forceExplicitReconstruction{false};
};

} // namespace OxGpu
