#pragma once

#include <glm/vec3.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

// An OBJ box centred on the origin with the given half sizes, written to a file of its own in the
// temporary folder.
inline std::filesystem::path writeObjBox(const std::string& name, const glm::vec3& half)
{
    const auto file = std::filesystem::temp_directory_path() / ("vistrel-" + name + ".obj");
    std::ofstream out(file, std::ios::trunc);
    for (int corner : {0, 1, 3, 2, 4, 5, 7, 6})
        out << "v " << ((corner & 1) ? half.x : -half.x) << " " << ((corner & 2) ? half.y : -half.y) << " "
            << ((corner & 4) ? half.z : -half.z) << "\n";
    for (const char* face : {"1 3 2", "1 4 3", "5 6 7", "5 7 8", "1 2 6", "1 6 5", "4 8 7", "4 7 3", "1 5 8",
                             "1 8 4", "2 3 7", "2 7 6"})
        out << "f " << face << "\n";
    return file;
}

// An OBJ cube from (-h, -h, -h) to (h, h, h), h = halfSize.
inline std::filesystem::path writeObjCube(const std::string& name, float halfSize = 1.0f)
{
    return writeObjBox(name + "-cube", glm::vec3(halfSize));
}

// An OBJ UV sphere of the given radius around the origin: `rings` bands of `slices` quads.
inline std::filesystem::path writeObjSphere(const std::string& name, float radius, int rings = 16,
                                            int slices = 24)
{
    const auto file = std::filesystem::temp_directory_path() / ("vistrel-" + name + ".obj");
    std::ofstream out(file, std::ios::trunc);
    const float pi = 3.14159265f;
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= slices; ++s) {
            const float polar = pi * float(r) / float(rings);
            const float azimuth = 2.0f * pi * float(s) / float(slices);
            out << "v " << radius * std::sin(polar) * std::cos(azimuth) << " " << radius * std::cos(polar)
                << " " << radius * std::sin(polar) * std::sin(azimuth) << "\n";
        }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < slices; ++s) {
            const int a = r * (slices + 1) + s + 1;
            const int b = a + slices + 1;
            out << "f " << a << " " << b << " " << b + 1 << "\nf " << a << " " << b + 1 << " " << a + 1
                << "\n";
        }
    return file;
}

// One OBJ group holding a small triangle of one material, then a box from -5 to 5 of another:
// Assimp reads it as one node with two meshes, the small one first.
inline std::filesystem::path writeObjGroupOfTwoMaterials(const std::string& name)
{
    const auto folder = std::filesystem::temp_directory_path() / ("vistrel-" + name);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "two.mtl", std::ios::trunc)
        << "newmtl small\nKd 0.8 0.2 0.2\nnewmtl large\nKd 0.2 0.8 0.2\n";
    std::ofstream out(folder / "two.obj", std::ios::trunc);
    out << "mtllib two.mtl\ng both\nusemtl small\nv 0 0 0\nv 0.1 0 0\nv 0 0.1 0\nf 1 2 3\nusemtl large\n";
    for (int corner : {0, 1, 3, 2, 4, 5, 7, 6})
        out << "v " << ((corner & 1) ? 5 : -5) << " " << ((corner & 2) ? 5 : -5) << " "
            << ((corner & 4) ? 5 : -5) << "\n";
    for (const char* face : {"4 6 5", "4 7 6", "8 9 10", "8 10 11", "4 5 9", "4 9 8", "7 11 10", "7 10 6",
                             "4 8 11", "4 11 7", "5 6 10", "5 10 9"})
        out << "f " << face << "\n";
    return folder / "two.obj";
}
