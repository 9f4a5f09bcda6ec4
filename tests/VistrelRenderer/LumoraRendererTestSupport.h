#pragma once

#include <filesystem>
#include <fstream>
#include <string>

// An OBJ cube from (-1, -1, -1) to (1, 1, 1), written to a file of its own in the temporary folder.
inline std::filesystem::path writeObjCube(const std::string& name)
{
    const auto file = std::filesystem::temp_directory_path() / ("vistrel-" + name + "-cube.obj");
    std::ofstream out(file, std::ios::trunc);
    for (const char* vertex :
         {"-1 -1 -1", "1 -1 -1", "1 1 -1", "-1 1 -1", "-1 -1 1", "1 -1 1", "1 1 1", "-1 1 1"})
        out << "v " << vertex << "\n";
    for (const char* face : {"1 3 2", "1 4 3", "5 6 7", "5 7 8", "1 2 6", "1 6 5", "4 8 7", "4 7 3", "1 5 8",
                             "1 8 4", "2 3 7", "2 7 6"})
        out << "f " << face << "\n";
    return file;
}
