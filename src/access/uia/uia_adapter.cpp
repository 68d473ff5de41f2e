#include "access/uia/uia_adapter.hpp"

#include <string>
#include <utility>

namespace accessibility::uia {

UiaAdapter::UiaAdapter(const AdapterStart& start, std::optional<RaiseFunctions> raise)
    : context_(std::make_shared<ProviderContext>(static_cast<HWND>(start.native_window),
                                                 start.window_title, start.post_action)),
      raise_(raise),
      request_frame_(start.request_frame) {
    // "pt_BR" -> L"pt-BR", the name Windows knows the locale by.
    std::wstring tag(start.locale.begin(), start.locale.end());
    for (auto& c : tag)
        if (c == L'_') c = L'-';
    context_->set_culture(LocaleNameToLCID(tag.c_str(), 0));
    NodeProvider* root = NodeProvider::create(context_, 0);
    hook_ = std::make_unique<WindowHook>(
        context_->window(), root->simple(), [this] { reader_arrived(); },
        [context = context_] { context->close(); });
    root->Release();  // the hook holds it
}

UiaAdapter::~UiaAdapter() {
    hook_.reset();  // lets go of the window, closes the context
    context_->close();
}

void UiaAdapter::reader_arrived() {
    // The first reader: from now on the window builds trees. The frame it
    // asks for publishes the first one; until then the root answers alone.
    if (!active_.exchange(true, std::memory_order_acq_rel) && request_frame_) request_frame_();
}

void UiaAdapter::publish(std::shared_ptr<const AccessTree> tree) {
    if (!tree) return;
    const auto before = context_->publish(tree);
    // The first tree after a reader arrived is news to nobody.
    const bool first = !published_;
    published_ = true;
    if (first || !before) return;
    raise_events(raise_ ? *raise_ : system_raise_functions(), context_,
                 tree_events(*before, *tree));
}

}  // namespace accessibility::uia

namespace accessibility {

std::unique_ptr<AccessAdapter> start_platform_adapter(const AdapterStart& start) {
    auto* window = static_cast<HWND>(start.native_window);
    if (!window || !IsWindow(window)) return nullptr;
    auto adapter = std::make_unique<uia::UiaAdapter>(start);
    if (!adapter->hooked()) return nullptr;  // the window could not be subclassed
    return adapter;
}

}  // namespace accessibility
