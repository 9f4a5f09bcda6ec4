#pragma once

#include <renderer/lumora/ShaderPair.h>

#include <Lumora/gui/render/Renderer.h>
#include <tests/Lumora/support/StereoScene.h>

// The stereo scene harness for the presenter's scene objects: their shader pairs are read in the
// variant of the stereo path decided for the scene's device, set as the presenter sets it before
// it builds its scene.
class AppStereoScene : public LumoraTest::StereoScene
{
protected:
    void SetUp() override
    {
        StereoScene::SetUp();
        if (renderer)
            tvk::lumora::setShaderPairPath(renderer->deviceDecisions().stereoViewPath.value);
    }
};
