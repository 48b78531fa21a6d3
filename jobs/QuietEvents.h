#pragma once
// Events that say nothing, for work done only to learn its outcome (the
// changes a question lists, the pre-checks a load check asks): a question
// gets the answer that changes nothing. The run itself says it all again.
#include "jobs/JobEvents.h"
#include "toolkit/Application.h"

class QuietEvents : public JobEvents {
public:
    void Log(const std::wstring&) override {}
    void Status(const std::wstring&) override {}
    void VersionStarted(const std::wstring&) override {}
    void ProgressStarted() override {}
    void ProgressMoved(int) override {}
    void ProgressEnded() override {}
    void StepStarted(const StepIdentity&) override {}
    void StepEnded(const StepIdentity&, StepResult, const std::vector<std::wstring>&) override {}
    void StepsProgressed(const StepProgress&) override {}
    void Tell(const std::wstring&, const std::wstring&, UINT) override {}
    int Ask(const std::wstring&, const std::wstring&, UINT flags) override {
        return tk::Application::CautiousAnswer(flags);
    }
    void OperationStarted(const Operation&) override {}
    void OperationStopped(const Operation&) override {}
    void OperationEnded(const Operation&, bool) override {}
};
