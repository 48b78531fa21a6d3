// The task bar button as the shell's object is told: the count, red once a
// step failed, nothing after the run; a button never given progress is not
// touched; the object is released.
#include <gtest/gtest.h>

#include <shobjidl.h>

#include <string>
#include <vector>

#include "toolkit/Taskbar.h"

namespace {

// Notes each call of the shell's object that the button makes.
class FakeTaskbar : public ITaskbarList3 {
public:
    std::vector<std::wstring> calls;
    ULONG refs = 1;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE HrInit() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE AddTab(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND, WINBOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetProgressValue(HWND, ULONGLONG done, ULONGLONG total) override {
        calls.push_back(std::to_wstring(done) + L"/" + std::to_wstring(total));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetProgressState(HWND, TBPFLAG state) override {
        calls.push_back(state == TBPF_NORMAL ? L"normal" : state == TBPF_ERROR ? L"error"
                        : state == TBPF_NOPROGRESS ? L"none" : L"other");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RegisterTab(HWND, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE UnregisterTab(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetTabOrder(HWND, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetTabActive(HWND, HWND, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND, UINT, LPTHUMBBUTTON) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND, UINT, LPTHUMBBUTTON) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND, HIMAGELIST) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND, HICON, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND, RECT*) override { return S_OK; }
};

const HWND kWindow = reinterpret_cast<HWND>(0x1234);

TEST(TaskbarButton, TheRunsCountRedOnceFailedThenNothing) {
    FakeTaskbar fake;
    {
        tk::TaskbarButton button(kWindow, &fake);
        button.SetProgress(3, 10, false);
        button.SetProgress(0, 0, false);  // nothing planned: no count to show
        button.SetProgress(7, 10, true);
        button.Clear();
    }
    EXPECT_EQ(fake.calls, (std::vector<std::wstring>{L"normal", L"3/10", L"error", L"7/10", L"none"}));
    EXPECT_EQ(fake.refs, 0u) << "the shell's object is released with the button";
}

TEST(TaskbarButton, WithoutAShellObjectOrAWindowNothingHappens) {
    // No window: the shell's object is never made, and nothing fails.
    tk::TaskbarButton button;
    button.SetProgress(1, 2, false);
    button.Clear();
    button.FlashUnlessInFront();
}

}  // namespace
