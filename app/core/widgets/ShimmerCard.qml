import QtQuick
import Kestrin.Shared
import Kestrin.App

// A placeholder box with a half-transparent band sweeping across it from left
// to right once every 1.5 s, while the data it stands for loads.
Item {
    id: card

    property real cornerRadius: KestrinTheme.radius.shimmer
    // The animation's value, 0 to 1.
    property real progress: 0

    readonly property var stops: SharedViews.shimmerStops(progress)
    readonly property color baseColor: KestrinTheme.adaptive.surfaceVariant

    width: parent ? parent.width : 0
    implicitHeight: 80

    Rectangle {
        objectName: "shimmerBox"
        anchors.fill: parent
        radius: card.cornerRadius
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: card.stops[0]; color: card.baseColor }
            GradientStop { position: card.stops[1]; color: KestrinTheme.withOpacity(card.baseColor, 0.5) }
            GradientStop { position: card.stops[2]; color: card.baseColor }
        }
    }

    NumberAnimation on progress {
        from: 0
        to: 1
        duration: 1500
        loops: Animation.Infinite
        running: card.visible
    }
}
