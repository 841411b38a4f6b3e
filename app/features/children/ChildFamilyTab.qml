import QtQuick
import Kestrin.Features.Families

// The Family tab of the child profile: the child's family tree, or linking
// the child to a family (the families feature draws it).
ChildFamilyView {
    id: tab
}
