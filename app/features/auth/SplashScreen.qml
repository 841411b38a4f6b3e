import QtQuick
import QtQuick.Controls
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Auth

Page {
    id: screen
    objectName: "splashScreen"

    SplashViewModel {
        id: vm
        Component.onCompleted: start()
    }

    // The page that follows a splash without a stored session, compiled in
    // the background while the session is read.
    Component.onCompleted: ScreenComponents.prepare(Qt.resolvedUrl("LoginScreen.qml"))

    background: Rectangle { color: vm.background }
    clip: true

    Rectangle {
        width: 360; height: 360; radius: width / 2
        x: screen.width - 220; y: -140
        color: KestrinTheme.splash.haloLarge
    }
    Rectangle {
        width: 300; height: 300; radius: width / 2
        x: -120; y: screen.height - 180
        color: KestrinTheme.splash.haloSmall
    }

    Column {
        id: content
        anchors.centerIn: parent
        spacing: 12
        opacity: 0

        // Decoded off the GUI thread: the content is still transparent when
        // it arrives. Sized as the picture will be, so nothing moves then.
        Image {
            id: mascot
            anchors.horizontalCenter: parent.horizontalCenter
            width: 140
            height: 140
            asynchronous: true
            source: "image://asset/images/mascot.png"
            sourceSize: Qt.size(140, 140)
            scale: vm.scaleFrom
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Kestrin Staff")
            color: KestrinTheme.splash.foreground
            font.family: KestrinTheme.fontFamily
            font.pixelSize: KestrinTheme.text.displaySmall.size
            font.weight: Font.Bold
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Every day, beautifully tracked")
            color: KestrinTheme.splash.tagline
            font.family: KestrinTheme.fontFamily
            font.pixelSize: KestrinTheme.text.bodyLarge.size
            font.weight: Font.Medium
        }
    }

    Canvas {
        id: spinner
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 48
        width: 28; height: 28
        opacity: content.opacity
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.lineWidth = 3
            ctx.lineCap = "round"
            ctx.strokeStyle = KestrinTheme.splash.foreground
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, width / 2 - 2, 0, Math.PI * 1.5)
            ctx.stroke()
        }
        RotationAnimator on rotation { from: 0; to: 360; duration: 1000; loops: Animation.Infinite; running: true }
    }

    ParallelAnimation {
        running: true
        NumberAnimation {
            target: mascot; property: "scale"
            from: vm.scaleFrom; to: 1.0
            duration: vm.animationMs
            easing.type: Easing.OutElastic
            easing.amplitude: 1.0
            easing.period: 0.4
        }
        NumberAnimation {
            target: content; property: "opacity"
            from: 0; to: 1
            duration: vm.fadeMs
            easing.type: Easing.InCubic
        }
    }
}
