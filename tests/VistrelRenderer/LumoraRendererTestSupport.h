#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// An OBJ cube from (-h, -h, -h) to (h, h, h), h = halfSize, written to a file of its own in the
// temporary folder.
inline std::filesystem::path writeObjCube(const std::string& name, float halfSize = 1.0f)
{
    const auto file = std::filesystem::temp_directory_path() / ("vistrel-" + name + "-cube.obj");
    std::ofstream out(file, std::ios::trunc);
    for (const char* corner : {"-1 -1 -1", "1 -1 -1", "1 1 -1", "-1 1 -1", "-1 -1 1", "1 -1 1", "1 1 1", "-1 1 1"}) {
        float x = 0, y = 0, z = 0;
        std::istringstream(corner) >> x >> y >> z;
        out << "v " << x * halfSize << " " << y * halfSize << " " << z * halfSize << "\n";
    }
    for (const char* face : {"1 3 2", "1 4 3", "5 6 7", "5 7 8", "1 2 6", "1 6 5", "4 8 7", "4 7 3", "1 5 8",
                             "1 8 4", "2 3 7", "2 7 6"})
        out << "f " << face << "\n";
    return file;
}
