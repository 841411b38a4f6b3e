import QtQuick
import Kestrin.Shared
import Kestrin.App

// A column of placeholder boxes in the shape of the list that is loading.
Column {
    id: list

    property int count: 5
    property real itemHeight: 80

    spacing: 12
    width: parent ? parent.width : 0

    Repeater {
        model: Math.max(0, list.count)
        ShimmerCard {
            width: list.width
            height: list.itemHeight
            cornerRadius: KestrinTheme.radius.shimmer
        }
    }
}
