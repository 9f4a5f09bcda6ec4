#include <OxUtils/InParts.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <vector>

namespace OxUtils {

namespace {

// Keeps the first exception of any thread; the later ones are dropped.
class FirstFailure
{
public:
    void keep(std::exception_ptr error)
    {
        const std::lock_guard lock(m_mutex);
        if (!m_error)
            m_error = std::move(error);
    }

    void rethrow()
    {
        if (m_error)
            std::rethrow_exception(m_error);
    }

private:
    std::mutex m_mutex;
    std::exception_ptr m_error;
};

} // namespace

unsigned partsFor(std::size_t count, std::size_t minimum)
{
    const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
    return unsigned(std::clamp<std::size_t>(count / std::max<std::size_t>(minimum, 1), 1, threads));
}

HelperStarter& helperStarter()
{
    static HelperStarter starter = [](std::function<void()> body) { return std::thread(std::move(body)); };
    return starter;
}

void inParts(std::size_t count, unsigned parts,
             const std::function<void(unsigned index, std::size_t begin, std::size_t end)>& part)
{
    parts = std::max(parts, 1u);
    FirstFailure failure;
    // An exception must not leave a helper's thread: that would end the process.
    const auto run = [&](unsigned index) {
        try {
            part(index, count * index / parts, count * (index + 1) / parts);
        } catch (...) {
            failure.keep(std::current_exception());
        }
    };
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(parts - 1);
        for (unsigned i = 1; i < parts; ++i)
            helpers.push_back(helperStarter()([&run, i] { run(i); }));
    } catch (...) {
        // The parts without a thread are not run: the caller gets the failure instead.
        failure.keep(std::current_exception());
    }
    if (helpers.size() == parts - 1)
        run(0);
    // A joinable std::thread destroyed unjoined ends the process as well.
    for (std::thread& helper : helpers)
        helper.join();
    failure.rethrow();
}

} // namespace OxUtils
