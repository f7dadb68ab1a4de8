#pragma once
// The page of a file transfer tab, built in code in the style of a generated form: source,
// target and totals with the Start Transfer button under the values, then the file list. The
// widgets are children of the host page; the form object only holds references. GUI thread.

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWidget>

namespace vantrel {

class FileTransferTabUI : public QWidget {
    Q_OBJECT

public:
    // `parent` is the host page; it must not have a layout yet.
    explicit FileTransferTabUI(QWidget *parent);

    QWidget *parent = nullptr;
    QVBoxLayout *main_vertical_layout = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QHBoxLayout *horizontalLayout_1 = nullptr;
    QGridLayout *gridLayout = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QHBoxLayout *horizontalLayout_6 = nullptr;
    QLabel *source_header_label = nullptr;
    QLabel *source_label = nullptr;
    QLabel *target_header_label = nullptr;
    QLabel *target_label = nullptr;
    QLabel *total_files_header_label = nullptr;
    QLabel *total_files_label = nullptr;
    QLabel *total_size_header_label = nullptr;
    QLabel *total_size_label = nullptr;
    QPushButton *start_transfer_button = nullptr;
    QTreeView *file_transfer_tree_view = nullptr;

private:
    void _create_widgets_core();
};

}  // namespace vantrel
