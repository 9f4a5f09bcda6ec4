/*
 * Runs a render aspect inside an aspect engine on a GPU device, with captured logging. SetUp moves
 * the device out of the base fixture into the aspect, so it is no longer available from there. The
 * engine is the owner: `aspect`, `renderer` and `algorithm` are plain pointers that must not be
 * used once TearDown has reset it.
 */
#pragma once

#include "../LogCapture.h"
#include "ClearingAlgorithm.h"

#include <Lumora/gui/AspectEngine.h>
#include <Lumora/gui/Entity.h>
#include <Lumora/gui/render/RenderAspect.h>
#include <Lumora/gui/render/Renderer.h>

#include <OxUtils/Logger.h>

#include <tests/OxGpu/support/GpuTest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// An aspect engine running a render aspect on the fixture's device, driven one frame at a
// time by frame(). Every logger made meanwhile writes into `log`.
class RenderAspectFixture : public OxGpuTest::GpuTest
{
protected:
    using GpuTest::GpuTest;

    void SetUp() override
    {
        // Set before the base SetUp, so loggers made while that runs are captured too.
        OxUtils::loggerFactory = [this](const std::string&, int) { return log.logger(); };
        GpuTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        startEngine(std::move(device()));
    }

    void TearDown() override
    {
        // The engine goes first, while the logger factory is still in place; the factory is then
        // cleared because it captures this fixture.
        engine.reset();
        OxUtils::loggerFactory = nullptr;
    }

    void startEngine(OxGpu::Device gpu)
    {
        engine = std::make_unique<Lumora::AspectEngine>();
        aspect = engine->registerAspect(std::make_unique<Lumora::RenderAspect>(std::move(gpu)));
        renderer = aspect->renderer();
        engine->running = true;
    }

    // Installs a clearing algorithm rendering into `targets`.
    ClearingAlgorithm* install(std::vector<Lumora::RenderTargetRef> targets = {})
    {
        auto made = std::make_unique<ClearingAlgorithm>();
        made->renderTargets = std::move(targets);
        // Taken before the move below, which leaves `made` empty.
        algorithm = made.get();
        aspect->setRenderAlgorithm(std::move(made));
        return algorithm;
    }

    void frame() { aspect->processFrame(); }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            frame();
    }

    Lumora::Entity* setRoot()
    {
        auto root = std::make_unique<Lumora::Entity>();
        Lumora::Entity* raw = root.get();
        engine->setRootEntity(std::move(root));
        return raw;
    }

    LogCapture log;
    std::unique_ptr<Lumora::AspectEngine> engine;
    Lumora::RenderAspect* aspect = nullptr;
    Lumora::Renderer* renderer = nullptr;
    ClearingAlgorithm* algorithm = nullptr;
};
