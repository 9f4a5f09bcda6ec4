#pragma once

#include <OxUtils/InParts.h>

#include <functional>
#include <system_error>
#include <thread>
#include <utility>

namespace OxUtilsTest {

// While it lives, the n-th helper thread that inParts starts (counted from 1) fails to start, as
// when the process runs out of threads; every other start goes through.
class HelperStartFailure
{
public:
    explicit HelperStartFailure(int failingStart)
        : m_original(OxUtils::helperStarter())
    {
        OxUtils::helperStarter() = [this, failingStart](std::function<void()> body) {
            if (++m_starts == failingStart)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            return m_original(std::move(body));
        };
    }
    ~HelperStartFailure() { OxUtils::helperStarter() = m_original; }

    HelperStartFailure(const HelperStartFailure&) = delete;
    HelperStartFailure& operator=(const HelperStartFailure&) = delete;

private:
    const OxUtils::HelperStarter m_original;
    int m_starts{0};
};

} // namespace OxUtilsTest
