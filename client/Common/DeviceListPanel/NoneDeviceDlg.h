#pragma once
// NoneDeviceDlg: covers the device tree while there is nothing to show. States: 0 loading (a
// turned loading picture), 1 the user belongs to no department, 2 loading the departments failed
// (in 1 and 2 the picture is a button that asks for a tree refresh); any other state hides it.
// Setting the state it already has does nothing. GUI thread only.
#include <QString>
#include <QWidget>

namespace Ui {
class NoneDeviceDlg;
}
class QLabel;
class QPushButton;

class NoneDeviceDlg : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kLoadingPicture = "./Skin/theme1/common/loading/loading.png";
    static constexpr const char* kNoDepartmentPicture = "./Skin/theme1/common/nullpic/nobusiness_166x118.png";
    static constexpr const char* kFailedPicture = "./Skin/theme1/common/nullpic/nullpic_faule_166x118.png";

    explicit NoneDeviceDlg(QWidget* parent = nullptr);
    ~NoneDeviceDlg() override;

    void InitTreeStateDlg(int iState);
    int State() const { return m_iState; }
    QLabel* LoadingLabel() const;
    QPushButton* PictureButton() const;
    QLabel* TipLabel() const;

signals:
    void SignalViewCommon(QString strViewCmd, QString strParam);

public slots:
    void OnRefreshTree();

private:
    Ui::NoneDeviceDlg* ui;
    int m_iState = -1;
};
