#include "LibraryFixture.h"

#include "support/TestEnvironment.h"

#include <QUuid>

namespace quillmark::test {

// Each fixture has a store of its own, also several within one test.
static int storeCounter = 0;

LibraryFixture::LibraryFixture()
{
    defaults = std::make_unique<UserDefaults>(testHome() + QStringLiteral("/preferences.json"));
    PersistenceController::Dependencies deps;
    deps.storePath = testHome() + QStringLiteral("/Quillmark-%1.sqlite").arg(++storeCounter);
    deps.clock = &clock;
    deps.defaults = defaults.get();
    deps.scheduler = &scheduler;
    deps.writeLogLine = [](const QString&) {};
    persistence = std::make_unique<PersistenceController>(deps);
    reopenViewModel();
}

LibraryFixture::~LibraryFixture()
{
    vm.reset();
    persistence.reset();
}

void LibraryFixture::reopenViewModel()
{
    vm = std::make_unique<ContentViewModel>(ContentViewModel::Dependencies{&context(), persistence.get(), &clock});
}

CategoryEntity* LibraryFixture::category(const std::optional<QString>& name, const std::optional<QString>& colorHex)
{
    CategoryEntity* c = persistence->createCategory(name.value_or(QString()), colorHex.value_or(QString()));
    if (!name)
        c->setName(std::nullopt);
    if (!colorHex)
        c->setColorHex(std::nullopt);
    persistence->save();
    return c;
}

SnippetEntity* LibraryFixture::snippet(const std::optional<QString>& title, const std::optional<QString>& abbreviation,
                                       const std::optional<QString>& text, CategoryEntity* category)
{
    clock.advance(60'000);
    SnippetEntity* s = context().insertSnippet();
    s->setId(QUuid::createUuid());
    s->setTitle(title);
    s->setAbbreviation(abbreviation);
    s->setExpandedText(text);
    s->setCategory(category);
    s->setCreatedAt(clock.now());
    s->setUpdatedAt(clock.now());
    persistence->save();
    return s;
}

void LibraryFixture::settle()
{
    context().processPendingChanges();
}

FakeEditor::FakeEditor(EditorState& state) : m_state(state)
{
    m_state.setSaveAction(this, [this] {
        ++saves;
        m_state.setDirty(false);
    });
    m_state.setDirty(false);
}

} // namespace quillmark::test
