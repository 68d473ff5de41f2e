#pragma once
// The UI Automation declarations that mingw-w64 10 lacks, with the values and
// interface ids Windows documents. Its uiautomationcore.h has the provider
// interfaces and uiautomationclient.h the property and pattern ids, but there
// are no control-type or event ids, no pattern interfaces for Invoke, Value
// and Toggle, and uiautomationcoreapi.h does not compile as C++ (a parameter
// named `new`), so the functions are declared here too. (The launcher looks
// them up at run time; the import library made from uiautomationcore.def is
// for the test client of tests/windows.)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <ole2.h>
#include <oleauto.h>
#include <uiautomationclient.h>
#include <uiautomationcore.h>
#include <windows.h>

extern "C" {
// Every function here is exported by Windows' uiautomationcore.dll and by
// Wine 8's. The launcher does not import them: it loads the library for the
// first reader and looks them up (uia_core.hpp); these declarations give
// their types. Missing on purpose:
//  - UiaRaiseNotificationEvent: Wine does not export it (a program that
//    imported it would not start there); looked up, and used where found.
//  - UiaRaiseStructureChangedEvent, UiaRaiseAsyncContentLoadedEvent,
//    UiaGetPatternProvider, UiaNodeFromFocus, UiaNodeFromPoint, UiaSetFocus:
//    Wine exports stubs that end the process, and players run the launcher
//    under Wine and Proton.
LRESULT WINAPI UiaReturnRawElementProvider(HWND hwnd, WPARAM wparam, LPARAM lparam,
                                           IRawElementProviderSimple* provider);
HRESULT WINAPI UiaHostProviderFromHwnd(HWND hwnd, IRawElementProviderSimple** provider);
HRESULT WINAPI UiaRaiseAutomationEvent(IRawElementProviderSimple* provider, EVENTID id);
HRESULT WINAPI UiaRaiseAutomationPropertyChangedEvent(IRawElementProviderSimple* provider,
                                                      PROPERTYID id, VARIANT old_value,
                                                      VARIANT new_value);
BOOL WINAPI UiaClientsAreListening();
}

namespace accessibility::uia {

// uiautomationcoreapi.h
inline constexpr HRESULT kElementNotEnabled = static_cast<HRESULT>(0x80040200);
inline constexpr HRESULT kElementNotAvailable = static_cast<HRESULT>(0x80040201);
inline constexpr HRESULT kInvalidOperation = static_cast<HRESULT>(0x80131509);
inline constexpr LONG kRootObjectId = -25;  // UiaRootObjectId
inline constexpr int kAppendRuntimeId = 3;  // UiaAppendRuntimeId

// Control types (UIA_*ControlTypeId).
inline constexpr CONTROLTYPEID kButtonControl = 50000;
inline constexpr CONTROLTYPEID kEditControl = 50004;
inline constexpr CONTROLTYPEID kTextControl = 50020;
inline constexpr CONTROLTYPEID kGroupControl = 50026;
inline constexpr CONTROLTYPEID kWindowControl = 50032;

// Events (UIA_*EventId).
inline constexpr EVENTID kFocusChangedEvent = 20005;  // AutomationFocusChanged
inline constexpr EVENTID kLiveRegionChangedEvent = 20024;

// LiveSetting values, and heading levels (HeadingLevel1 is the first).
inline constexpr int kLivePolite = 1;
inline constexpr int kHeadingLevel1 = 80051;

// The notification that newer Windows versions offer (Windows 10 1709);
// NotificationKind and NotificationProcessing values.
inline constexpr int kNotificationKindActionCompleted = 2;
inline constexpr int kNotificationKindOther = 4;
inline constexpr int kNotificationProcessingMostRecent = 3;
using RaiseNotificationEventFunction = HRESULT(WINAPI*)(IRawElementProviderSimple* provider,
                                                        int kind, int processing, BSTR display_text,
                                                        BSTR activity_id);

enum class ToggleState { Off = 0, On = 1, Indeterminate = 2 };

// The pattern interfaces (uiautomationcore.idl).
inline constexpr IID kIidInvokeProvider = {
    0x54fcb24b, 0xe18e, 0x47a2, {0xb4, 0xd3, 0xec, 0xcb, 0xe7, 0x75, 0x99, 0xa2}};
inline constexpr IID kIidValueProvider = {
    0xc7935180, 0x6fb3, 0x4201, {0xb1, 0x74, 0x7d, 0xf7, 0x3a, 0xdb, 0xf6, 0x4a}};
inline constexpr IID kIidToggleProvider = {
    0x56d00bd0, 0xc4f4, 0x433c, {0xa8, 0x36, 0x1a, 0x52, 0xa5, 0x7e, 0x08, 0x92}};

struct IInvokeProvider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke() = 0;
};

struct IValueProvider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Value(BSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* read_only) = 0;
};

struct IToggleProvider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Toggle() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ToggleState(ToggleState* state) = 0;
};

}  // namespace accessibility::uia
