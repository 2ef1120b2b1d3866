#include "ProcessState.h"

#include <memory>

namespace {
std::unique_ptr<ProcessState>& instance()
{
    static std::unique_ptr<ProcessState> state;
    return state;
}
} // namespace

ProcessState& processState()
{
    if (!instance())
        createProcessState();
    return *instance();
}

void createProcessState()
{
    instance() = std::make_unique<ProcessState>();
}

void releaseProcessState()
{
    instance().reset();
}
