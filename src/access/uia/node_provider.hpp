#pragma once
// The UI Automation provider of one node of the accessibility tree: a small
// COM object that holds the node's id and the window's ProviderContext, and
// answers every call from the context's current tree. One class serves every
// node: the root (id 0) is also the fragment root, and the Invoke, Value and
// Toggle patterns are offered by the roles that have them (buttons, fields,
// the toggle). A node that has left the tree answers "element not available".
#include <atomic>
#include <cstdint>
#include <memory>

#include "access/uia/provider_context.hpp"
#include "access/uia/uia_declarations.hpp"

namespace accessibility::uia {

class NodeProvider final : public IRawElementProviderSimple,
                           public IRawElementProviderFragment,
                           public IRawElementProviderFragmentRoot,
                           public IInvokeProvider,
                           public IValueProvider,
                           public IToggleProvider {
  public:
    // A new provider with one reference, which the caller owns.
    static NodeProvider* create(std::shared_ptr<ProviderContext> context, std::uint32_t id);

    std::uint32_t id() const { return id_; }
    IRawElementProviderSimple* simple() { return this; }
    IRawElementProviderFragment* fragment() { return this; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IRawElementProviderSimple
    HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override;
    HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID pattern, IUnknown** out) override;
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID property, VARIANT* out) override;
    HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** out) override;

    // IRawElementProviderFragment
    HRESULT STDMETHODCALLTYPE Navigate(NavigateDirection direction,
                                       IRawElementProviderFragment** out) override;
    HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** out) override;
    HRESULT STDMETHODCALLTYPE get_BoundingRectangle(UiaRect* out) override;
    HRESULT STDMETHODCALLTYPE GetEmbeddedFragmentRoots(SAFEARRAY** out) override;
    HRESULT STDMETHODCALLTYPE SetFocus() override;
    HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** out) override;

    // IRawElementProviderFragmentRoot (the root only)
    HRESULT STDMETHODCALLTYPE ElementProviderFromPoint(double x, double y,
                                                       IRawElementProviderFragment** out) override;
    HRESULT STDMETHODCALLTYPE GetFocus(IRawElementProviderFragment** out) override;

    // IInvokeProvider (buttons), IValueProvider (fields), IToggleProvider
    HRESULT STDMETHODCALLTYPE Invoke() override;
    HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE get_Value(BSTR* value) override;
    HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* read_only) override;
    HRESULT STDMETHODCALLTYPE Toggle() override;
    HRESULT STDMETHODCALLTYPE get_ToggleState(ToggleState* state) override;

  private:
    NodeProvider(std::shared_ptr<ProviderContext> context, std::uint32_t id);
    ~NodeProvider() = default;

    bool is_root() const { return id_ == 0; }
    // Whether this node, in its current tree, offers the pattern's interface.
    bool offers(REFIID iid, const AccessNode& node) const;
    // A new provider of another node of the same window, as a fragment.
    IRawElementProviderFragment* sibling_provider(std::uint32_t id) const;
    // Posts the action for an enabled node of one of `roles`.
    HRESULT act(ActionKind kind, std::initializer_list<AccessRole> roles, std::string text = {});

    const std::shared_ptr<ProviderContext> context_;
    const std::uint32_t id_;
    std::atomic<ULONG> references_{1};
};

}  // namespace accessibility::uia
