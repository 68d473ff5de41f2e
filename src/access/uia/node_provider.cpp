/*
 * Answers UI Automation's calls about one node by taking the context's current tree at the start
 * of the call and looking the node up by id, so one call works on one tree while the next may see
 * a newer one. Moving to a parent, child or sibling, hit testing and focus queries find an id in
 * that tree and wrap it in a new provider. Requests that change something are checked against the
 * node and posted to the context, not carried out here. Providers live by COM reference counting,
 * and each one handed out carries a reference that its receiver must release.
 */
#include "access/uia/node_provider.hpp"

#include <algorithm>
#include <utility>

#include "access/uia/node_properties.hpp"
#include "access/uia/uia_core.hpp"
#include "access/uia/variant_values.hpp"

namespace accessibility::uia {

NodeProvider* NodeProvider::create(std::shared_ptr<ProviderContext> context, std::uint32_t id) {
    return new NodeProvider(std::move(context), id);
}

NodeProvider::NodeProvider(std::shared_ptr<ProviderContext> context, std::uint32_t id)
    : context_(std::move(context)), id_(id) {}

// The id is not checked here. The new provider's single reference passes to whoever receives the
// pointer.
IRawElementProviderFragment* NodeProvider::sibling_provider(std::uint32_t id) const {
    return create(context_, id)->fragment();
}

// ---- IUnknown

HRESULT NodeProvider::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown is answered with the same base each time, as COM compares that pointer to tell
    // whether two interfaces belong to one object. The casts matter: each base has its own address
    // within the object, so `this` could not simply be stored as void*.
    if (IsEqualIID(iid, __uuidof(IUnknown)) ||
        IsEqualIID(iid, __uuidof(IRawElementProviderSimple))) {
        *out = static_cast<IRawElementProviderSimple*>(this);
    } else if (IsEqualIID(iid, __uuidof(IRawElementProviderFragment))) {
        *out = static_cast<IRawElementProviderFragment*>(this);
    } else if (is_root() && IsEqualIID(iid, __uuidof(IRawElementProviderFragmentRoot))) {
        *out = static_cast<IRawElementProviderFragmentRoot*>(this);
    } else {
        // Pattern interfaces depend on the node's present role: a button gives IInvokeProvider, a
        // label gives E_NOINTERFACE, and so does a node that has left the tree.
        const auto tree = context_->tree();
        const AccessNode* node = tree ? tree->find(id_) : nullptr;
        if (!node || !offers(iid, *node)) return E_NOINTERFACE;
        // offers() accepts three ids only, so the last branch can only be the toggle.
        if (IsEqualIID(iid, kIidInvokeProvider))
            *out = static_cast<IInvokeProvider*>(this);
        else if (IsEqualIID(iid, kIidValueProvider))
            *out = static_cast<IValueProvider*>(this);
        else
            *out = static_cast<IToggleProvider*>(this);
    }
    AddRef();
    return S_OK;
}

ULONG NodeProvider::AddRef() {
    return ++references_;
}

ULONG NodeProvider::Release() {
    // The count is kept in a local because references_ no longer exists after the delete. The
    // destructor is private, so a provider must be on the heap and end here.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

// QueryInterface and GetPatternProvider both rely on this test, which keeps their answers about a
// role the same.
bool NodeProvider::offers(REFIID iid, const AccessNode& node) const {
    if (IsEqualIID(iid, kIidInvokeProvider)) return node.role == AccessRole::Button;
    if (IsEqualIID(iid, kIidValueProvider))
        return node.role == AccessRole::TextField || node.role == AccessRole::PasswordField;
    if (IsEqualIID(iid, kIidToggleProvider)) return node.role == AccessRole::ToggleButton;
    return false;
}

// ---- IRawElementProviderSimple

HRESULT NodeProvider::get_ProviderOptions(ProviderOptions* options) {
    if (!options) return E_POINTER;
    *options = ProviderOptions_ServerSideProvider;
    return S_OK;
}

HRESULT NodeProvider::GetPatternProvider(PATTERNID pattern, IUnknown** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    const IID* iid = pattern == UIA_InvokePatternId   ? &kIidInvokeProvider
                     : pattern == UIA_ValuePatternId  ? &kIidValueProvider
                     : pattern == UIA_TogglePatternId ? &kIidToggleProvider
                                                      : nullptr;
    const auto tree = context_->tree();
    const AccessNode* node = tree ? tree->find(id_) : nullptr;
    // Tested before the pattern, so a node that is gone says so even when asked for a pattern this
    // class does not know.
    if (!node) return static_cast<HRESULT>(kElementNotAvailable);
    if (!iid || !offers(*iid, *node)) return S_OK;  // no such pattern: null, not an error
    // QueryInterface adds the caller's reference. It reads the tree again, so it can still answer
    // E_NOINTERFACE if the role changed in between.
    return QueryInterface(*iid, reinterpret_cast<void**>(out));
}

HRESULT NodeProvider::GetPropertyValue(PROPERTYID property, VARIANT* out) {
    if (!out) return E_POINTER;
    VariantInit(out);
    const auto tree = context_->tree();
    const AccessNode* node = tree ? tree->find(id_) : nullptr;
    if (!node) return kElementNotAvailable;
    // The title stands in only while the root's node has no name.
    if (is_root() && property == UIA_NamePropertyId && node->name.empty()) {
        *out = variant_string(context_->window_title());
        return S_OK;
    }
    // A culture of 0 counts as unknown: the request falls through to node_property, which leaves
    // the value VT_EMPTY.
    if (property == UIA_CulturePropertyId && context_->culture() != 0) {
        out->vt = VT_I4;
        out->lVal = static_cast<LONG>(context_->culture());
        return S_OK;
    }
    node_property(*node, tree->page_name, property, out);
    return S_OK;
}

HRESULT NodeProvider::get_HostRawElementProvider(IRawElementProviderSimple** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The window's own provider gives the root its place among the desktop's
    // windows (parent, process, position); the other nodes have no window.
    if (!is_root()) return S_OK;
    if (!context_->tree()) return kElementNotAvailable;
    const UiaCore* core = load_uia_core();  // loaded already when a reader asks
    return core ? core->host_provider_from_hwnd(context_->window(), out) : E_FAIL;
}

// ---- IRawElementProviderFragment

HRESULT NodeProvider::Navigate(NavigateDirection direction, IRawElementProviderFragment** out) {
    // Success with a null `out` means that there is nothing in that direction; only a missing node
    // is an error.
    if (!out) return E_POINTER;
    *out = nullptr;
    const auto tree = context_->tree();
    const AccessNode* node = tree ? tree->find(id_) : nullptr;
    if (!node) return kElementNotAvailable;

    std::uint32_t target = 0;
    bool found = false;
    switch (direction) {
        case NavigateDirection_Parent: {
            // The root's parent is the desktop, which its host provides.
            const AccessNode* parent = is_root() ? nullptr : parent_of(*tree, id_);
            if (parent) target = parent->id, found = true;
            break;
        }
        case NavigateDirection_NextSibling:
        case NavigateDirection_PreviousSibling: {
            const AccessNode* parent = is_root() ? nullptr : parent_of(*tree, id_);
            if (!parent) break;
            // With children 4, 7 and 9, node 7 has 9 as next and 4 as previous; node 9 has no next
            // and node 4 no previous. The end checks come before the iterator is moved or read.
            const auto& siblings = parent->children;
            auto at = std::find(siblings.begin(), siblings.end(), id_);
            if (direction == NavigateDirection_NextSibling) {
                if (at != siblings.end() && at + 1 != siblings.end())
                    target = *(at + 1), found = true;
            } else if (at != siblings.begin() && at != siblings.end()) {
                target = *(at - 1), found = true;
            }
            break;
        }
        case NavigateDirection_FirstChild:
            if (!node->children.empty()) target = node->children.front(), found = true;
            break;
        case NavigateDirection_LastChild:
            if (!node->children.empty()) target = node->children.back(), found = true;
            break;
    }
    // A child id without a node in this tree gives null, not a provider that could only fail.
    if (found && tree->find(target)) *out = sibling_provider(target);
    return S_OK;
}

HRESULT NodeProvider::GetRuntimeId(SAFEARRAY** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    const auto tree = context_->tree();
    if (!tree || !tree->find(id_)) return kElementNotAvailable;
    // The root is the window's: UI Automation takes its id from the host.
    if (is_root()) return S_OK;
    // The id has two parts: the marker that makes UI Automation put the window's own id in front,
    // and the node's id, which need be unique only within the tree.
    SAFEARRAY* ids = SafeArrayCreateVector(VT_I4, 0, 2);
    if (!ids) return E_OUTOFMEMORY;
    LONG index = 0;
    int part = kAppendRuntimeId;
    // SafeArrayPutElement copies the value, so `part` can be used again for the second element.
    SafeArrayPutElement(ids, &index, &part);
    index = 1;
    // VT_I4 is signed: an id of 0x80000001 is stored as -2147483647, and different ids stay
    // different.
    part = static_cast<int>(id_);
    SafeArrayPutElement(ids, &index, &part);
    *out = ids;
    return S_OK;
}

HRESULT NodeProvider::get_BoundingRectangle(UiaRect* out) {
    if (!out) return E_POINTER;
    *out = UiaRect{0, 0, 0, 0};
    const auto tree = context_->tree();
    const AccessNode* node = tree ? tree->find(id_) : nullptr;
    if (!node) return kElementNotAvailable;
    // A fragment root hosted in a window gives none: the window's is used.
    if (is_root()) return S_OK;
    // Bounds are relative to the client area, while UI Automation wants screen coordinates: with
    // the origin at (100, 50), a node at (20, 30) is reported at (120, 80).
    const POINT origin = context_->client_origin();
    *out = UiaRect{origin.x + node->bounds.x, origin.y + node->bounds.y, node->bounds.width,
                   node->bounds.height};
    return S_OK;
}

HRESULT NodeProvider::GetEmbeddedFragmentRoots(SAFEARRAY** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Null with success says that no other fragment root is hosted inside this node.
    return S_OK;
}

HRESULT NodeProvider::SetFocus() {
    const auto tree = context_->tree();
    const AccessNode* node = tree ? tree->find(id_) : nullptr;
    if (!node) return kElementNotAvailable;
    if (is_root()) return S_OK;  // the window's focus is the host's
    // Checked before `enabled`, so a node that is neither focusable nor enabled gives
    // kInvalidOperation.
    if (!node->focusable) return kInvalidOperation;
    if (!node->enabled) return kElementNotEnabled;
    // S_OK means that the request was posted; the focus has not moved yet, and GetFocus goes on
    // answering from the current tree.
    return context_->post(AccessAction{id_, ActionKind::Focus, {}}) ? S_OK : kElementNotAvailable;
}

HRESULT NodeProvider::get_FragmentRoot(IRawElementProviderFragmentRoot** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!context_->tree()) return kElementNotAvailable;
    if (is_root()) {
        // The root returns itself and so needs an extra reference; a new provider already has one.
        // Either way the caller receives exactly one to release.
        AddRef();
        *out = this;
    } else {
        *out = create(context_, 0);
    }
    return S_OK;
}

// ---- IRawElementProviderFragmentRoot

HRESULT NodeProvider::ElementProviderFromPoint(double x, double y,
                                               IRawElementProviderFragment** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    const auto tree = context_->tree();
    if (!tree) return kElementNotAvailable;
    const POINT origin = context_->client_origin();
    // Converts the screen point to client coordinates, as the bounds are: with the origin at (100,
    // 50), the point (130, 90) becomes (30, 40).
    const double cx = x - origin.x, cy = y - origin.y;
    // Children follow their parent in reading order: the last node that holds
    // the point is the innermost one.
    std::uint32_t hit = 0;
    // The loop must not stop at the first hit: a card that holds the point is replaced by the
    // button inside it, which comes later. Right and bottom edges are excluded, so neighbours that
    // touch do not both claim a point. With no hit the id stays 0 and the root is returned.
    for (const auto& node : tree->nodes) {
        const AccessRect& b = node.bounds;
        if (node.id != 0 && cx >= b.x && cy >= b.y && cx < b.x + b.width && cy < b.y + b.height)
            hit = node.id;
    }
    *out = sibling_provider(hit);
    return S_OK;
}

HRESULT NodeProvider::GetFocus(IRawElementProviderFragment** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    const auto tree = context_->tree();
    if (!tree) return kElementNotAvailable;
    // The first focused node in reading order is taken. The root is skipped, so when no control
    // has the focus the answer is null with S_OK.
    for (const auto& node : tree->nodes)
        if (node.focused && node.id != 0) {
            *out = sibling_provider(node.id);
            break;
        }
    return S_OK;
}

}  // namespace accessibility::uia
