#include <Lumora/gui/Entity.h>

#include <algorithm>

namespace Lumora {

Entity::Entity()
{
    layerMask.valueChanged().connect([this](const uint32_t&) { changed.emit(this); });
    parentChanged.connect([this](Entity*, Entity*) { updateDepth(); });
}

Entity::~Entity()
{
    // Children go last-first, each announced and then destroyed with its whole subtree, so a
    // tracker sees every entity of the subtree leave before this one does.
    while (!m_children.empty()) {
        Entity* child = m_children.back().get();
        child->m_parent = nullptr;
        child->parentChanged.emit(child, nullptr);
        std::unique_ptr<Entity> owned = std::move(m_children.back());
        m_children.pop_back();
        childRemoved.emit(child);
        owned.reset();
    }

    aboutToBeDestroyed.emit(this);

    // First to last; the list keeps its length meanwhile, so a component's destruction
    // handlers may still walk it (entries already destroyed are null).
    for (auto& c : m_components)
        c.reset();
    m_components.clear();
}

void Entity::adoptChild(std::unique_ptr<Entity> child)
{
    if (!child)
        return;
    Entity* raw = child.get();
    raw->m_parent = this;
    m_children.push_back(std::move(child));
    raw->parentChanged.emit(raw, this);
    childAdded.emit(raw);
}

std::unique_ptr<Entity> Entity::takeChild(Entity* child)
{
    auto it = std::find_if(m_children.begin(), m_children.end(),
                           [child](const std::unique_ptr<Entity>& c) { return c.get() == child; });
    if (it == m_children.end())
        return nullptr;

    child->m_parent = nullptr;
    child->parentChanged.emit(child, nullptr);
    // Look the child up again: a parentChanged slot may have added children meanwhile.
    it = std::find_if(m_children.begin(), m_children.end(),
                      [child](const std::unique_ptr<Entity>& c) { return c.get() == child; });
    if (it == m_children.end())
        return nullptr;
    std::unique_ptr<Entity> owned = std::move(*it);
    m_children.erase(it);
    childRemoved.emit(child);
    return owned;
}

void Entity::adoptComponent(std::unique_ptr<Component> component)
{
    m_components.push_back(std::move(component));
    changed.emit(this);
}

void Entity::updateDepth()
{
    m_depthRecord = m_parent ? m_parent->depth() : -1;
    for (const auto& child : m_children)
        child->updateDepth();
}

} // namespace Lumora
