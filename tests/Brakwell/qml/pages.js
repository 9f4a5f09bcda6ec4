.pragma library

// The page item whose `title` (controls, group boxes) or `text` (buttons, labels) reads `name`.
function find(item, name) {
    if ((item.title !== undefined && item.title === name) || (item.text !== undefined && item.text === name))
        return item;
    for (let i = 0; i < item.children.length; ++i) {
        const found = find(item.children[i], name);
        if (found)
            return found;
    }
    return null;
}

// The check box inside a titled CheckBoxX.
function box(checkBoxX) {
    for (let i = 0; i < checkBoxX.children.length; ++i) {
        if (checkBoxX.children[i].checkable !== undefined)
            return checkBoxX.children[i];
    }
    return null;
}

// Types `text` into a slider control's value field as the user would, key by key.
function typeInto(testCase, control, text) {
    const field = testCase.findChild(control, "valueField");
    field.forceActiveFocus();
    field.selectAll();
    testCase.keyClick(Qt.Key_Delete);
    for (const ch of text)
        testCase.keyClick(ch);
    return field;
}
