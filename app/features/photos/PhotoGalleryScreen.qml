import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrin.Shared
import Kestrin.App
import Kestrin.Features.Photos

// The photos staff have shared, by the day they were taken: a heading per
// day and a grid of three square tiles. A tap opens the photo large; a long
// press offers the delete to the roles allowed to. "Share Photos" leads to
// the upload.
KestrinScaffold {
    id: screen
    objectName: "photoGalleryScreen"
    title: qsTr("Photos")

    PhotoGalleryViewModel {
        id: vm
        onNotice: text => SnackBar.show(text)
    }

    fab: KestrinExtendedFab {
        objectName: "sharePhotosButton"
        iconName: "add_a_photo"
        text: qsTr("Share Photos")
        onClicked: {
            const view = screen.StackView.view
            if (view && view.router)
                view.router.push("/photos/upload")
        }
    }

    KestrinConfirmDialog {
        id: confirmDelete
        title: qsTr("Delete Photo")
        text: qsTr("Delete this photo? Parents will no longer see it.")
        cancelLabel: qsTr("Cancel")
        confirmLabel: qsTr("Delete")
        destructive: true
    }

    PhotoDetailView {
        id: detail
    }

    readonly property real gap: 6
    // Three columns on a column of at most 760 points, centred on a wide window.
    readonly property real columnWidth: Math.min(body.width - 2 * KestrinTheme.spacing.l, 760)
    readonly property real tileSize: Math.max(1, Math.floor((columnWidth - 2 * gap) / 3))

    Item {
        id: body
        anchors.fill: parent

        Grid {
            objectName: "galleryShimmer"
            visible: vm.state.loading
            x: (body.width - screen.columnWidth) / 2
            y: KestrinTheme.spacing.l
            columns: 3
            spacing: screen.gap
            Repeater {
                model: 12
                ShimmerCard {
                    width: screen.tileSize
                    height: 100
                    cornerRadius: KestrinTheme.radius.card
                }
            }
        }

        Label {
            textFormat: Text.PlainText
            objectName: "galleryError"
            anchors.centerIn: parent
            width: parent.width - 2 * KestrinTheme.spacing.l
            visible: vm.state.hasError && !vm.state.hasData
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: qsTr("Error: %1").arg(vm.state.error)
            font: KestrinTheme.text.bodyMedium.font
            color: KestrinTheme.adaptive.textPrimary
        }

        KestrinEmptyState {
            objectName: "galleryEmpty"
            anchors.fill: parent
            visible: vm.state.hasData && vm.empty
            icon: "photo_library"
            title: qsTr("No photos yet")
            subtitle: qsTr("Share photos with parents by tapping the button below.")
        }

        KestrinPullToRefresh {
            anchors.fill: parent
            visible: vm.state.hasData && !vm.empty
            onRefresh: vm.refresh()

            Flickable {
                id: flick
                objectName: "galleryList"
                anchors.fill: parent
                contentWidth: width
                contentHeight: flow.implicitHeight + KestrinTheme.spacing.l + 100
                clip: true
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn; visible: flick.contentHeight > flick.height }

                Flow {
                    id: flow
                    x: (flick.width - width) / 2
                    y: KestrinTheme.spacing.s
                    width: screen.columnWidth
                    spacing: screen.gap

                    Repeater {
                        model: vm.rows
                        delegate: Item {
                            id: entry
                            required property string rowId
                            required property bool heading
                            required property string headingText
                            required property string photoId
                            required property string storageKey
                            required property string caption
                            required property string takenAtText
                            required property int tagCount
                            objectName: heading ? "galleryHeading" : "galleryTile_" + photoId
                            width: heading ? flow.width : screen.tileSize
                            height: heading ? headingLabel.implicitHeight + KestrinTheme.spacing.l : screen.tileSize

                            Label {
                                id: headingLabel
                                textFormat: Text.PlainText
                                visible: entry.heading
                                anchors.left: parent.left
                                anchors.bottom: parent.bottom
                                anchors.bottomMargin: KestrinTheme.spacing.xs
                                text: entry.headingText
                                font: KestrinTheme.text.labelLarge.font
                                color: KestrinTheme.adaptive.textSecondary
                            }

                            Loader {
                                anchors.fill: parent
                                active: !entry.heading
                                sourceComponent: PhotoTile {
                                    storageKey: entry.storageKey
                                    tagCount: entry.tagCount
                                    onOpened: detail.showPhoto(entry.storageKey, entry.caption, entry.takenAtText)
                                    onHeld: {
                                        if (!vm.canDelete)
                                            return
                                        confirmDelete.ask(yes => { if (yes) vm.deletePhoto(entry.photoId) })
                                    }
                                }
                            }
                        }
                    }
                }
            }
            KestrinScrolling { flickable: flick; scrollBar: flick.ScrollBar.vertical }
        }
    }
}
