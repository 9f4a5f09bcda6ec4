/*
 * Checks lookup in the embedded shader and font trees, and that the stored bytes are what their
 * names promise. Paths are normalized before the lookup, so several spellings reach one entry. An
 * entry is either a file, with begin and size(), or a directory with an index of its children. A
 * miss gives a null pointer.
 */
#include <Lumora/gui/EmbeddedFilesystem.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using Lumora::EmbeddedFilesystem;
using Lumora::embeddedResource;
using Lumora::normalizeResourcePath;

TEST(NormalizeResourcePath, Table)
{
    // Leading, trailing and repeated slashes go; backslashes and dot segments stay as they are, so
    // such paths are not resolved.
    const std::pair<const char*, const char*> cases[] = {
        {"/shaders//null.vert.spv/", "shaders/null.vert.spv"},
        {"///", ""},
        {"a///b", "a/b"},
        {"/a//b/", "a/b"},
        {"shaders\\null.vert.spv", "shaders\\null.vert.spv"},
        {"./shaders/../x", "./shaders/../x"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(normalizeResourcePath(in), out) << in;
}

TEST(EmbeddedFilesystem, ShadersAreSpirVFilesFoundByAnySpelling)
{
    const auto& shaders = EmbeddedFilesystem::shaders();
    const auto* plain = embeddedResource(shaders, "shaders/stereo/stereo-fsq.frag.spv");
    ASSERT_NE(plain, nullptr);
    ASSERT_TRUE(plain->isFile);
    // Comparing pointers proves that the spellings reach the same entry, not just equal content.
    for (const char* spelling : {"/shaders/stereo/stereo-fsq.frag.spv/", "shaders//stereo/stereo-fsq.frag.spv"})
        EXPECT_EQ(embeddedResource(shaders, spelling), plain) << spelling;

    const auto* file = plain->file();
    // SPIR-V is a stream of 32-bit words with a five-word header, hence at least 20 bytes and a
    // multiple of 4.
    ASSERT_GE(file->size(), 20u);
    EXPECT_EQ(file->size() % 4, 0u);
    uint32_t magic = 0;
    std::memcpy(&magic, file->begin, 4);
    EXPECT_EQ(magic, 0x07230203u);
}

TEST(EmbeddedFilesystem, EveryIndexedShaderIsSpirV)
{
    int files = 0;
    for (const auto& [path, entry] : EmbeddedFilesystem::shaders().index()) {
        // The index lists directories too, and these have no bytes to check.
        if (!entry->isFile)
            continue;
        ++files;
        uint32_t magic = 0;
        ASSERT_GE(entry->file()->size(), 4u) << path;
        std::memcpy(&magic, entry->file()->begin, 4);
        EXPECT_EQ(magic, 0x07230203u) << path;
    }
    // An exact count, so adding or removing an embedded shader means updating it.
    EXPECT_EQ(files, 27);
}

TEST(EmbeddedFilesystem, DirectoriesRootAndMisses)
{
    const auto& shaders = EmbeddedFilesystem::shaders();
    const auto* stereo = embeddedResource(shaders, "shaders/stereo");
    ASSERT_NE(stereo, nullptr);
    EXPECT_FALSE(stereo->isFile);
    EXPECT_EQ(stereo->file(), nullptr);
    EXPECT_EQ(stereo->directory()->index.count("stereo-fsq.frag.spv"), 1u);

    // Normalizes to the empty path, which stands for the root directory.
    const auto* root = embeddedResource(shaders, "///");
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(root->isFile);
    EXPECT_EQ(root->directory()->index.count("shaders"), 1u);

    EXPECT_EQ(embeddedResource(shaders, "fonts/Roboto-Medium.ttf"), nullptr);
    EXPECT_EQ(embeddedResource(shaders, "Shaders/null.vert.spv"), nullptr);
    EXPECT_EQ(embeddedResource(shaders, "shaders\\null.vert.spv"), nullptr);
    EXPECT_EQ(&EmbeddedFilesystem::shaders(), &shaders);
}

TEST(EmbeddedFilesystem, FontsAreTrueType)
{
    const auto* roboto = embeddedResource(EmbeddedFilesystem::fonts(), "fonts/Roboto-Medium.ttf");
    ASSERT_NE(roboto, nullptr);
    ASSERT_TRUE(roboto->isFile);
    ASSERT_GT(roboto->file()->size(), 1000u);
    // A TrueType file starts with version 1.0 of the sfnt table directory.
    const unsigned char* b = roboto->file()->begin;
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], 1);
    EXPECT_EQ(b[2], 0);
    EXPECT_EQ(b[3], 0);
    // Counts index entries without filtering by isFile, unlike the shader count above.
    EXPECT_EQ(EmbeddedFilesystem::fonts().index().size(), 8u);
}
