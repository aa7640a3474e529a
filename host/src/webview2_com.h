// The little COM the Windows shell needs around WebView2: callbacks made from functions, and the
// environment options that register our scheme. The SDK's own helpers need MSVC's WRL.
#pragma once
#include <objbase.h>
#include <wrl/client.h>

#include <WebView2.h>
#include "webview2_uuids.h"  // generated from the SDK's header: __uuidof for its interfaces

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vorna::com {

using Microsoft::WRL::ComPtr;

// Reference counting and QueryInterface for an object that answers the interfaces it derives from.
template <class Self, class... Interfaces>
class Object : public Interfaces... {
 public:
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The decrement's own result decides the deletion. Reading refs_ a second time could see
    // another thread's change, or touch memory that is already gone.
    ULONG left = --refs_;
    // Only the call that takes the count to zero gets here, so the object is deleted once. The
    // cast needs each class to pass itself as the first template argument.
    if (left == 0) delete static_cast<Self*>(this);
    return left;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    // With several interfaces there are several IUnknown bases, so a direct cast would be
    // ambiguous. Going through First gives the same pointer on each query, which COM requires
    // because callers compare IUnknown pointers to tell objects apart.
    if (iid == IID_IUnknown) *out = static_cast<IUnknown*>(static_cast<First*>(this));
    ((iid == __uuidof(Interfaces) ? void(*out = static_cast<Interfaces*>(this)) : void()), ...);
    if (!*out) return E_NOINTERFACE;
    // The pointer handed out carries its own reference, which the caller must release.
    AddRef();
    return S_OK;
  }
  virtual ~Object() = default;

 private:
  using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;
  // Starts at 1: whoever calls new already holds a reference and must hand it over or release it.
  std::atomic<ULONG> refs_{1};
};

// A WebView2 handler (completed or event) whose Invoke calls fn.
template <class Handler, class... Args>
class Callback final : public Object<Callback<Handler, Args...>, Handler> {
 public:
  explicit Callback(std::function<HRESULT(Args...)> fn) : fn_(std::move(fn)) {}
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return fn_(args...); }

 private:
  std::function<HRESULT(Args...)> fn_;
};

// The member pointer is never called; it is there so that Args can be deduced from Handler's
// Invoke. The function must deduce to the same list, so a callback with other parameter types, or
// a return type other than HRESULT, does not compile.
template <class Handler, class... Args>
ComPtr<Handler> make_callback(HRESULT (STDMETHODCALLTYPE Handler::*)(Args...), std::function<HRESULT(Args...)> fn) {
  ComPtr<Handler> handler;
  // Attach takes over the reference the new object starts with. Plain assignment would add a
  // second one, and the object would never be freed.
  handler.Attach(new Callback<Handler, Args...>(std::move(fn)));
  return handler;
}

template <class Handler, class Fn>
ComPtr<Handler> callback(Fn fn) {
  // std::function works out its signature from fn's call operator, so fn needs exactly one: a
  // lambda with auto parameters does not compile here.
  return make_callback<Handler>(&Handler::Invoke, std::function(std::move(fn)));
}

// A string the caller frees with CoTaskMemFree, as COM getters return them.
inline HRESULT copy_out(const std::wstring& text, LPWSTR* out) {
  *out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (!*out) return E_OUTOFMEMORY;
  // The extra element is the terminator: "abc" copies 4 characters, 8 bytes on Windows.
  std::copy(text.c_str(), text.c_str() + text.size() + 1, *out);
  return S_OK;
}

// Our scheme: secure, with an authority ("vorna://app/..."), reachable only from our own origin.
class SchemeRegistration final : public Object<SchemeRegistration, ICoreWebView2CustomSchemeRegistration> {
 public:
  SchemeRegistration(std::wstring scheme, std::wstring origin) : scheme_(std::move(scheme)), origin_(std::move(origin)) {}
  HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR* name) override { return copy_out(scheme_, name); }
  HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL* secure) override { return *secure = TRUE, S_OK; }
  HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL) override { return E_NOTIMPL; }
  // On success the caller gets two allocations, an array with one slot and the string in that
  // slot, each to be freed with CoTaskMemFree.
  HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32* count, LPWSTR** origins) override {
    *origins = static_cast<LPWSTR*>(CoTaskMemAlloc(sizeof(LPWSTR)));
    if (!*origins) return E_OUTOFMEMORY;
    *count = 1;
    return copy_out(origin_, *origins);
  }
  HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32, LPCWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL* has) override { return *has = TRUE, S_OK; }
  HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(BOOL) override { return E_NOTIMPL; }

 private:
  std::wstring scheme_, origin_;
};

// Environment options: the defaults, and our scheme.
class EnvironmentOptions final
    : public Object<EnvironmentOptions, ICoreWebView2EnvironmentOptions, ICoreWebView2EnvironmentOptions4> {
 public:
  explicit EnvironmentOptions(ComPtr<ICoreWebView2CustomSchemeRegistration> scheme) : scheme_(std::move(scheme)) {}
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override { return copy_out(L"", value); }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return copy_out(L"", value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return copy_out(CORE_WEBVIEW_TARGET_PRODUCT_VERSION, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override { return *allow = FALSE, S_OK; }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(UINT32* count, ICoreWebView2CustomSchemeRegistration*** schemes) override {
    *schemes = static_cast<ICoreWebView2CustomSchemeRegistration**>(CoTaskMemAlloc(sizeof(void*)));
    if (!*schemes) return E_OUTOFMEMORY;
    // The caller receives a reference of its own and releases it later. Without AddRef that
    // release would use up the one scheme_ holds, and a second query could return a dead object.
    scheme_->AddRef();
    (*schemes)[0] = scheme_.Get();
    *count = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(UINT32, ICoreWebView2CustomSchemeRegistration**) override {
    return E_NOTIMPL;
  }

 private:
  ComPtr<ICoreWebView2CustomSchemeRegistration> scheme_;
};

}  // namespace vorna::com
