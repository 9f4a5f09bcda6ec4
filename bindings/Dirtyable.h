#pragma once

namespace OxBindings::Private {

// Base of expression nodes and bindings: a change marks the path from a node up to its binding.
class Dirtyable
{
public:
    virtual ~Dirtyable() = default;

    // Sets the dirty flag and passes the mark to the parent; an object already dirty stops the
    // mark, so a path is climbed once until it is evaluated again.
    virtual void markDirty()
    {
        if (bool* dirty = dirtyVariable()) {
            if (*dirty)
                return;
            *dirty = true;
        }
        if (Dirtyable** parent = parentVariable(); parent && *parent)
            (*parent)->markDirty();
    }

    virtual Dirtyable** parentVariable() = 0;
    virtual bool* dirtyVariable() = 0;
};

} // namespace OxBindings::Private
