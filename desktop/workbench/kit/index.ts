// The shared pieces every view is built from.
export { joinClasses, type ClassPart } from './joinClasses';
export { buttonClasses, type ButtonSize, type ButtonVariant } from './buttonClasses';
export { Button, type ButtonProps } from './Button';
export { Card, cardClasses } from './Card';
export { Badge, type BadgeProps } from './Badge';
export { badgeClasses, type BadgeTone } from './badgeClasses';
export { Money, moneyText } from '../atoms/Money';
export { formatCount } from '../atoms/count';
export { ItemTypeBadge } from '../atoms/ItemTypeBadge';
export { itemTypeTones, itemTypeTone } from '../atoms/itemTypeTones';
export { DeadlineBadge } from '../atoms/DeadlineBadge';
export { KpiCard, kpiGrid, type KpiCardProps, type KpiTone } from '../atoms/KpiCard';
export { ThemeToggle } from '../theme/ThemeToggle';
export { AppearanceSetting } from '../theme/AppearanceSetting';
export { useColorScheme } from '../theme/useColorScheme';
export { type ColorScheme } from '../theme/colorScheme';
