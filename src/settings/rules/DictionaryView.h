#pragma once

#include "settings/rules/DictionaryViewModel.h"
#include "settings/rules/RuleListView.h"

namespace murmela {

// The personal dictionary: pairs of a word as heard and the text written in its place.
class DictionaryView final : public RuleListView
{
    Q_OBJECT

public:
    using Presentation = RuleListPresentation;

    // Owns `model`; `onSync` is the host's background sync, called each time the screen is shown.
    DictionaryView(Presentation presentation, std::function<void()> onSync = {},
        DictionaryViewModel *model = new DictionaryViewModel, QWidget *parent = nullptr);

    DictionaryViewModel *vm() const { return m_vm; }

protected:
    QWidget *makeRow(int position) override;

private:
    DictionaryViewModel *m_vm;
};

} // namespace murmela
